#include "patcher/script_blanker.h"

#include <algorithm>
#include <vector>

namespace quillfader {

std::size_t ScriptBlanker::blank(ChannelTable& channels, int channel, std::int64_t marker,
                                 int length, const Text& message, bool zeroLengthWord,
                                 Where where) {
    std::int64_t at = zeroLengthWord ? marker - 2 : marker;
    std::int64_t remaining = zeroLengthWord ? length + 2 : length;
    while (remaining > 0) {
        // One piece's buffer at a time, so a long script costs no more memory.
        std::int64_t piece = std::min(remaining, maxPiece);
        std::vector<std::uint8_t> zeros(static_cast<std::size_t>(piece), 0);
        channels.writeAt(channel, positionOf(at, where), zeros, where);
        at += piece;
        remaining -= piece;
    }
    if (message.size() > static_cast<std::size_t>(length)) return 0;
    channels.writeAt(channel, positionOf(marker, where),
                     {reinterpret_cast<const std::uint8_t*>(message.data()), message.size()},
                     where);
    return message.size();
}

}  // namespace quillfader
