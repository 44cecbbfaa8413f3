// The blanking written out the slow way, one write per piece of zeros and one
// for the stamp, as the reference that the gathered writes are held against.
#pragma once

#include <algorithm>
#include <vector>

#include "runtime/channel_table.h"

namespace quillfader::testing {

inline std::size_t literalBlank(ChannelTable& channels, int ch, std::int64_t marker, int length,
                                const Text& message, bool zeroLengthWord) {
    std::int64_t at = zeroLengthWord ? marker - 2 : marker;
    std::int64_t remaining = zeroLengthWord ? length + 2 : length;
    while (remaining > 0) {
        std::int64_t piece = std::min<std::int64_t>(remaining, 10000);
        std::vector<std::uint8_t> zeros(static_cast<std::size_t>(piece), 0);
        channels.writeAt(ch, positionOf(at), zeros);
        at += piece;
        remaining -= piece;
    }
    if (message.size() > static_cast<std::size_t>(length)) return 0;
    channels.writeAt(ch, positionOf(marker),
                     {reinterpret_cast<const std::uint8_t*>(message.data()), message.size()});
    return message.size();
}

}  // namespace quillfader::testing
