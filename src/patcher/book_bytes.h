// A stretch of the book as the scan holds it: the bytes from one offset on.
// The scan owns them and lends them for one call at a time; whoever is lent
// them may change them during the call, but keeps nothing of them after it.
#pragma once

#include <cstdint>
#include <span>

namespace quillfader {

// The most bytes between two stretches that one write takes with them: a
// page or more would be written for nothing.
inline constexpr std::int64_t largestBridgedGap = 4095;

struct BookBytes {
    std::int64_t offset = 0;
    std::span<std::uint8_t> bytes;

    // Lent, never kept: no copy outlives the call it is lent to.
    BookBytes(std::int64_t at, std::span<std::uint8_t> held) : offset(at), bytes(held) {}
    BookBytes(const BookBytes&) = delete;
    BookBytes& operator=(const BookBytes&) = delete;

    std::int64_t end() const { return offset + static_cast<std::int64_t>(bytes.size()); }
    bool holds(std::int64_t from, std::int64_t to) const { return from >= offset && to <= end(); }
    // Whether a write that ends at `end` may take bytes from `from` on too:
    // not in front of its end, less than a page after it, with the bytes
    // between held here.
    bool bridges(std::int64_t end, std::int64_t from) const {
        return from >= end && from - end <= largestBridgedGap && holds(end, from);
    }
    // The bytes from `from` to `to`, which it holds.
    std::span<std::uint8_t> span(std::int64_t from, std::int64_t to) const {
        return bytes.subspan(static_cast<std::size_t>(from - offset),
                             static_cast<std::size_t>(to - from));
    }
};

}  // namespace quillfader
