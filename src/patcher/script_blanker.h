// Overwrites the tagged scripts that the scan finds with zero bytes, and
// stamps the message at the start of each when there is one. The patches of
// nearby scripts go out together, text before tag: a batch of writes leaves
// each script's head as it was, the book's data is synced, and only then do
// the heads go out, each time the heads kept fill their window and once the
// scan has ended. A script is reported once its text is in the book.
//
// A run that fails writes no more heads: every script whose text it blanked
// since the last sync is still tagged, for a run again to find and count.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "patcher/find_handler.h"
#include "patcher/pending_heads.h"
#include "patcher/write_batch.h"
#include "runtime/channel_files.h"
#include "runtime/channel_table.h"

namespace quillfader {

class ScriptBlanker : public FindHandler {
  public:
    // Called with the number of scripts whose texts are newly in the book,
    // in book order as the batches of writes are made, each script once. When
    // a write fails, the scripts whose texts it put in the book in full are
    // still reported, and no other.
    using Written = std::function<void(std::size_t scripts)>;

    // The channel is open: the book's extent is taken from it here.
    ScriptBlanker(ChannelTable& channels, int channel, Text message, Written written,
                  std::size_t headWindow = PendingHeads::window)
        : channels_(channels),
          files_(channels),
          channel_(channel),
          message_(std::move(message)),
          zeroesLengthWord_(zeroesLengthWord(message_)),
          written_(std::move(written)),
          heads_(headWindow),
          extent_(files_.extent(channel_)),
          size_(extent_.size) {}

    // Error 63, with nothing of its patch written, for a script whose patch
    // would reach past the channel's last position: the runs queued before
    // it are written first.
    ScriptPatch blank(std::int64_t marker, int length, const BookBytes& book) override;
    void writeQueued(const BookBytes& book) override;
    // Syncs the book's data and writes the heads kept.
    void scanEnded() override;
    // The book's size as the writes so far have left it.
    std::uint64_t bookSize() const { return size_; }

  private:
    // Makes the queued batch of writes. Before its first byte: error 75 when
    // the book no longer reaches as far as the run knew it, 61 when the batch
    // would end past the file-size limit.
    void flush(std::size_t complete, const BookBytes& book);
    // The book's extent: its size asked of the system once for each piece
    // the scan reads, before the first batch of writes from that piece.
    // Whether it may have holes is known from the start: only another
    // process could make one, and a write into it on a full disk fails as
    // any other write does.
    const FileExtent& bookExtent(const BookBytes& book);
    // Disk space for the batch's holes and for what it adds past the end.
    void reserveSpace(const FileExtent& book);
    // Keeps the heads of the batch just written, making room by writing those
    // kept so far.
    void keepHeads(const BookBytes& book);
    // The texts so far onto the disk, then their heads: error 75, writing no
    // head, when the book no longer reaches them.
    void writeHeads();
    void reportUpTo(std::size_t scripts);

    ChannelTable& channels_;
    ChannelFiles files_;
    int channel_;
    const Text message_;
    const bool zeroesLengthWord_;
    Written written_;
    WriteBatch batch_;
    PendingHeads heads_;
    FileExtent extent_;
    std::uint64_t size_;
    std::optional<std::int64_t> extentPiece_;  // the end of the piece it was asked for
    // The file-size limit, asked once at the first write.
    std::optional<std::uint64_t> sizeLimit_;
    std::size_t found_ = 0;
    std::size_t reported_ = 0;
};

}  // namespace quillfader
