// Overwrites the tagged scripts that the scan finds with zero bytes, and
// stamps the message at the start of each when there is one. The writes of
// nearby scripts go out together, and each script is reported written only
// once its bytes are in the book.
#pragma once

#include <cstdint>
#include <functional>

#include "patcher/find_handler.h"
#include "patcher/write_run.h"
#include "support/channel_table.h"

namespace quillfader {

class ScriptBlanker : public FindHandler {
  public:
    // Called once for each script, in book order. When a write fails it is
    // still called for the scripts up to the one that the failing byte falls
    // in, as if each script had been written on its own, zeros first and then
    // its stamp, and had been reported before its writes.
    using Written = std::function<void()>;

    // With `zeroLengthWord` (the run's choice when there is no message) the
    // length word in front of the marker is zeroed too.
    ScriptBlanker(ChannelTable& channels, int channel, Text message, bool zeroLengthWord,
                  Written written)
        : channels_(channels),
          channel_(channel),
          message_(std::move(message)),
          zeroLengthWord_(zeroLengthWord),
          written_(std::move(written)) {}

    ScriptPatch tagged(std::int64_t marker, int length, const BookBytes& book) override;
    void settle() override;

  private:
    void queue(std::size_t script, std::int64_t offset, std::size_t size, const std::uint8_t* bytes,
               const BookBytes& book);
    void flush(std::size_t complete);
    void reportUpTo(std::size_t scripts);

    ChannelTable& channels_;
    int channel_;
    const Text message_;
    const bool zeroLengthWord_;
    Written written_;
    WriteRun run_;
    std::size_t found_ = 0;
    std::size_t reported_ = 0;
};

}  // namespace quillfader
