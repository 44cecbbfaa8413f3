#include "patcher/script_patch.h"

#include <algorithm>
#include <cstring>

namespace quillfader {

void ScriptPatch::applyTo(std::span<std::uint8_t> bytes, std::int64_t offset) const {
    const std::int64_t end = offset + static_cast<std::int64_t>(bytes.size());
    std::int64_t from = std::max(fillStart, offset), to = std::min(fillEnd, end);
    if (from < to)
        std::fill(bytes.begin() + (from - offset), bytes.begin() + (to - offset), std::uint8_t{0});
    stampOver(bytes, offset);
}

void ScriptPatch::stampOver(std::span<std::uint8_t> bytes, std::int64_t offset) const {
    const std::int64_t end = offset + static_cast<std::int64_t>(bytes.size());
    std::int64_t from = std::max(stampAt, offset), to = std::min(stampEnd(), end);
    if (from < to)
        std::memcpy(bytes.data() + (from - offset), stamp.data() + (from - stampAt),
                    static_cast<std::size_t>(to - from));
}

bool zeroesLengthWord(const Text& message) {
    return textEquals(message, "");
}

ScriptPatch blankingOf(std::int64_t marker, int length, const Text& message) {
    return blankingOf(marker, length, message, zeroesLengthWord(message));
}

ScriptPatch blankingOf(std::int64_t marker, int length, const Text& message, bool lengthWord) {
    ScriptPatch patch;
    patch.fillStart = lengthWord ? marker - 2 : marker;
    patch.fillEnd = marker + length;
    patch.stampAt = marker;
    if (message.size() <= static_cast<std::size_t>(length))
        patch.stamp = {reinterpret_cast<const std::uint8_t*>(message.data()), message.size()};
    return patch;
}

}  // namespace quillfader
