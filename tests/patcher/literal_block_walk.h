// The walk read the slow way, one 16-byte block per read, as the reference
// that the fast scan is held against.
#pragma once

#include <algorithm>
#include <array>
#include <functional>

#include "patcher/tag_marker.h"
#include "runtime/channel_table.h"

namespace quillfader::testing {

// Told the marker's 0-based offset and the script length in front of it; it
// blanks the script and answers how many message bytes it stamped there.
using OnTagged = std::function<std::size_t(std::int64_t marker, int length)>;

inline void literalBlockWalk(ChannelTable& channels, int ch, const OnTagged& onTagged) {
    const Text marker = tagMarker();
    std::int32_t floor = 0;
    while (!channels.atEnd(ch)) {
        std::array<std::uint8_t, 16> block{};
        channels.readNext(ch, block);
        std::int32_t last = channels.lastPosition(ch);
        if (std::find(block.begin(), block.end(), '-') == block.end()) continue;
        channels.setPosition(ch, last - 16);
        std::array<std::uint8_t, 32> window{};
        channels.readNext(ch, window);
        channels.setPosition(ch, last + 1);

        std::int32_t windowStart = last - 17;
        std::string text(window.begin(), window.end());
        auto at = text.find(marker, static_cast<std::size_t>(std::max(floor - windowStart, 0)));
        std::int32_t i = at == std::string::npos ? 0 : static_cast<std::int32_t>(at) + 1;
        if (i < 1 || i > 16) continue;

        std::int32_t m = last + i - 18;
        channels.setPosition(ch, m - 1);
        std::array<std::uint8_t, 2> lengthWord{};
        channels.readNext(ch, lengthWord);
        std::size_t stamped = onTagged(m, lengthWord[0] + 256 * lengthWord[1]);

        std::int32_t resume = m + static_cast<std::int32_t>(stamped);
        std::array<std::uint8_t, 10> atMarker{};
        channels.setPosition(ch, m + 1);
        channels.readNext(ch, atMarker);
        if (std::string(atMarker.begin(), atMarker.end()) == marker)
            resume = std::max(resume, m + 10);
        floor = resume;
        channels.setPosition(ch, resume + 1);
    }
}

}  // namespace quillfader::testing
