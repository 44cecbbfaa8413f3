#include "patcher/tagged_script_scanner.h"

#include <algorithm>
#include <cstring>

#include "patcher/tag_marker.h"

namespace quillfader {
namespace {

constexpr std::int64_t blockSize = 16;
constexpr auto markerLength = static_cast<std::int64_t>(tagMarkerLength);

const std::uint8_t* findMarker(const std::uint8_t* from, const std::uint8_t* end,
                               const Text& marker) {
    while (end - from >= markerLength) {
        const void* dash = std::memchr(from, marker.front(), static_cast<std::size_t>(end - from));
        if (!dash) return nullptr;
        const auto* at = static_cast<const std::uint8_t*>(dash);
        if (end - at < markerLength) return nullptr;
        if (std::memcmp(at, marker.data(), tagMarkerLength) == 0) return at;
        from = at + 1;
    }
    return nullptr;
}

}  // namespace

void TaggedScriptScanner::scan(ChannelTable& channels, int channel, const OnTagged& onTagged,
                               Where where) {
    const Text marker = tagMarker();
    buffer_.resize(largestReadSize);
    std::size_t readSize = firstReadSize;

    // The bytes of the file from `start` as the last read left them; when
    // `atEnd`, the file ends after them.
    std::int64_t start = 0;
    std::int64_t got = 0;
    bool atEnd = false;
    auto readFrom = [&](std::int64_t offset) {
        channels.setPosition(channel, positionOf(offset, where), where);
        channels.readNext(channel, {buffer_.data(), readSize}, where);
        start = offset;
        got = channels.lastPosition(channel, where) - offset;
        atEnd = channels.atEnd(channel, where);
    };

    readFrom(0);
    // A "-" among the first 16 bytes leaves the first block no byte in front
    // of it for its window: the channel refuses that position with error 63.
    std::int64_t firstBlock = std::min(got, blockSize);
    if (std::memchr(buffer_.data(), '-', static_cast<std::size_t>(firstBlock)))
        channels.setPosition(channel, static_cast<std::int32_t>(firstBlock - blockSize), where);

    std::int64_t from = 0;  // no marker is taken that begins before this
    for (;;) {
        const std::uint8_t* found =
            findMarker(buffer_.data() + (from - start), buffer_.data() + got, marker);
        if (!found) {
            if (atEnd) return;
            // A marker may straddle the end of what was read.
            from = start + got - (markerLength - 1);
            readSize = std::min(readSize * 2, largestReadSize);
            readFrom(from);
            continue;
        }

        std::int64_t m = start + (found - buffer_.data());
        int length = 0;
        if (m - 2 >= start) {
            length = buffer_[m - 2 - start] + 256 * buffer_[m - 1 - start];
        } else {
            std::uint8_t word[2];
            channels.setPosition(channel, positionOf(m - 2, where), where);
            channels.readNext(channel, word, where);
            length = word[0] + 256 * word[1];
        }
        std::size_t stamped = onTagged(m, length);

        readSize = firstReadSize;
        readFrom(m);
        bool standing =
            got >= markerLength && std::memcmp(buffer_.data(), marker.data(), tagMarkerLength) == 0;
        from = std::max(m + static_cast<std::int64_t>(stamped), standing ? m + markerLength : m);
        from = std::min(from, start + got);
    }
}

}  // namespace quillfader
