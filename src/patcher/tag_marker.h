#pragma once

#include <cstdint>
#include <string_view>

#include "support/text.h"

namespace quillfader {

// The ten bytes that the first pass puts at the start of every script to go.
// It is kept in two pieces so that the program's binary never holds it.
inline Text tagMarker() {
    return joinText("--", "N1Ft3z3t");
}

inline constexpr std::size_t tagMarkerLength = 10;

// The 1-based channel position of a 0-based offset; error 63 beyond the
// largest position a channel takes.
std::int32_t positionOf(std::int64_t offset, Where where = Where::current());

}  // namespace quillfader
