// Overwrites one tagged script with zero bytes, and stamps the message at its
// start when there is one.
#pragma once

#include <cstdint>

#include "support/channel_table.h"

namespace quillfader {

class ScriptBlanker {
  public:
    static constexpr std::int64_t maxPiece = 10000;

    // With `zeroLengthWord` (the run's choice when there is no message) the
    // length word in front of the marker is zeroed too. Returns how many
    // message bytes now stand at the marker.
    static std::size_t blank(ChannelTable& channels, int channel, std::int64_t marker, int length,
                             const Text& message, bool zeroLengthWord,
                             Where where = Where::current());
};

}  // namespace quillfader
