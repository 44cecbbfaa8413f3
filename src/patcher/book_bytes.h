// A stretch of the book as the scan holds it: the bytes from one offset on.
#pragma once

#include <cstdint>
#include <span>

namespace quillfader {

struct BookBytes {
    std::int64_t offset = 0;
    std::span<const std::uint8_t> bytes;

    std::int64_t end() const { return offset + static_cast<std::int64_t>(bytes.size()); }
    bool holds(std::int64_t from, std::int64_t to) const { return from >= offset && to <= end(); }
};

}  // namespace quillfader
