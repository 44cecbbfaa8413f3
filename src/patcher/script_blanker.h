// Overwrites the tagged scripts that the scan finds with zero bytes, and
// stamps the message at the start of each when there is one. The patches of
// nearby scripts go out together, and each script is reported written only
// once its bytes are in the book.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "patcher/find_handler.h"
#include "patcher/write_run.h"
#include "runtime/channel_table.h"

namespace quillfader {

class ScriptBlanker : public FindHandler {
  public:
    // Called with the number of scripts that are newly whole in the book, in
    // book order as the runs of writes are made, each script once. When a
    // write fails, the scripts that its run leaves whole are still reported,
    // and no other.
    using Written = std::function<void(std::size_t scripts)>;

    // The channel is open: the book's extent is taken from it here.
    ScriptBlanker(ChannelTable& channels, int channel, Text message, Written written)
        : channels_(channels),
          channel_(channel),
          message_(std::move(message)),
          zeroesLengthWord_(zeroesLengthWord(message_)),
          written_(std::move(written)),
          extent_(channels_.extent(channel_)),
          size_(extent_.size) {}

    ScriptPatch blank(std::int64_t marker, int length, const BookBytes& book) override;
    void writeQueued() override;
    // The book's size as the writes so far have left it.
    std::uint64_t bookSize() const { return size_; }

  private:
    // Makes the queued run of writes. Before its first byte: error 75 when
    // the book no longer reaches as far as the run knew it, 61 when the run
    // would end past the file-size limit.
    void flush(std::size_t complete);
    // The book's extent: its size asked of the system once for each piece
    // the scan reads, before the first run of writes from that piece.
    // Whether it may have holes is known from the start: only another
    // process could make one, and a write into it on a full disk fails as
    // any other write does.
    const FileExtent& bookExtent();
    // Room on the disk for the run's holes and for what it adds past the end.
    void reserveRoom(const FileExtent& book);
    void reportUpTo(std::size_t scripts);

    ChannelTable& channels_;
    int channel_;
    const Text message_;
    const bool zeroesLengthWord_;
    Written written_;
    WriteRun run_;
    FileExtent extent_;
    std::uint64_t size_;
    std::optional<std::int64_t> extentPiece_;  // the heldEnd() it was asked for
    // The file-size limit, asked once at the first write.
    std::optional<std::uint64_t> sizeLimit_;
    std::size_t found_ = 0;
    std::size_t reported_ = 0;
};

}  // namespace quillfader
