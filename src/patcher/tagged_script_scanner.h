// Finds every tagged script in the book, with the results of a walk in 16-byte
// blocks that looks for the marker in a 32-byte window from one byte before
// each block holding a "-".
#pragma once

#include <cstdint>
#include <memory>

#include "patcher/find_handler.h"
#include "runtime/channel_table.h"

namespace quillfader {

class TaggedScriptScanner {
  public:
    static constexpr std::size_t pieceSize = 64 * 1024;

    // Reads the book once, in pieces, and searches what it holds; each find
    // goes to `handler`, and what the blanking leaves is put into the bytes
    // held, so the search goes on over the book as it is now. The walk's
    // results follow from its rules: it takes a marker in the block that
    // holds the marker's second byte and resumes past what the blanking left
    // of it, and a read that fails, or would pass the channel's last
    // position, ends it where the walk's own reads would first meet the
    // failing byte. The handler's scanEnded() comes last, unless the scan
    // fails.
    void scan(ChannelTable& channels, int channel, FindHandler& handler,
              Where where = Where::current());

  private:
    std::unique_ptr<std::uint8_t[]> buffer_;
};

}  // namespace quillfader
