#include "patcher/script_patch.h"

#include <algorithm>
#include <cstring>

namespace quillfader {
namespace {

constexpr std::int64_t largestPosition = 2147483647;
// The blanking's zeros once went out in writes of at most this many bytes.
constexpr std::int64_t fillPiece = 10000;

}  // namespace

void ScriptPatch::applyTo(std::span<std::uint8_t> bytes, std::int64_t offset) const {
    const std::int64_t end = offset + static_cast<std::int64_t>(bytes.size());
    std::int64_t from = std::max(fillStart, offset), to = std::min(fillEnd, end);
    if (from < to)
        std::fill(bytes.begin() + (from - offset), bytes.begin() + (to - offset), std::uint8_t{0});
    from = std::max(stampAt, offset);
    to = std::min(stampEnd(), end);
    if (from < to)
        std::memcpy(bytes.data() + (from - offset), stamp.data() + (from - stampAt),
                    static_cast<std::size_t>(to - from));
}

ScriptPatch blankingOf(std::int64_t marker, int length, const Text& message, bool zeroLengthWord) {
    ScriptPatch patch;
    patch.fillStart = zeroLengthWord ? marker - 2 : marker;
    patch.fillEnd = marker + length;
    patch.stampAt = marker;
    if (message.size() <= static_cast<std::size_t>(length))
        patch.stamp = {reinterpret_cast<const std::uint8_t*>(message.data()), message.size()};
    if (patch.fillEnd > largestPosition) {
        // A fill that carries the channel past its last position fails once
        // it is written, and the book keeps what a write in pieces left: the
        // fill up to the end of the piece that crossed.
        std::int64_t pieces = (largestPosition - patch.fillStart) / fillPiece + 1;
        patch.fillEnd = std::min(patch.fillEnd, patch.fillStart + pieces * fillPiece);
    }
    return patch;
}

}  // namespace quillfader
