// Finds every tagged script in the book, with the results of a walk in 16-byte
// blocks that looks for the marker in a 32-byte window from one byte before
// each block holding a "-".
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "support/channel_table.h"

namespace quillfader {

// Told the marker's 0-based offset and the script length in front of it; it
// blanks the script and answers how many message bytes it stamped there.
using OnTagged = std::function<std::size_t(std::int64_t marker, int length)>;

class TaggedScriptScanner {
  public:
    static constexpr std::size_t firstReadSize = 16384;
    static constexpr std::size_t largestReadSize = 65535;

    // The block walk takes a marker in the block that holds the marker's
    // second byte, so it meets the markers in file order. The scan searches
    // large reads for them in that order instead, reading small after each
    // find and growing while none comes; every find drops what was read, so
    // the scan sees what the blanking wrote. After a find it resumes past
    // whatever the blanking left of it: a stamp, or a marker left standing.
    void scan(ChannelTable& channels, int channel, const OnTagged& onTagged,
              Where where = Where::current());

  private:
    std::vector<std::uint8_t> buffer_;
};

}  // namespace quillfader
