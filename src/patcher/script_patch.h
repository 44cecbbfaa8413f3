// What blanking one tagged script leaves in the book: zeros over a range and,
// when the message fits the script, the message at the marker over them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "runtime/text.h"

namespace quillfader {

struct ScriptPatch {
    std::int64_t fillStart = 0;
    std::int64_t fillEnd = 0;
    std::int64_t stampAt = 0;
    std::span<const std::uint8_t> stamp;

    std::int64_t stampEnd() const { return stampAt + static_cast<std::int64_t>(stamp.size()); }
    // Just past the last byte the patch writes; fillStart when it writes none.
    std::int64_t end() const { return stamp.empty() ? fillEnd : std::max(fillEnd, stampEnd()); }
    // Puts the patch into `bytes`, which hold the book from `offset`.
    void applyTo(std::span<std::uint8_t> bytes, std::int64_t offset) const;
    // Puts the stamp alone there, over zeros laid already.
    void stampOver(std::span<std::uint8_t> bytes, std::int64_t offset) const;
};

// Whether the fill takes the length word in front of the marker too: the
// run's choice when there is no message.
bool zeroesLengthWord(const Text& message);

// The stamp refers to `message`.
ScriptPatch blankingOf(std::int64_t marker, int length, const Text& message);
// The same with zeroesLengthWord(message) given, for a caller that asks it
// once for every script.
ScriptPatch blankingOf(std::int64_t marker, int length, const Text& message, bool zeroesLengthWord);

}  // namespace quillfader
