#pragma once

#include <cstddef>
#include <string_view>

#include "runtime/text.h"

namespace quillfader {

// The ten bytes that the first pass puts at the start of every script to go.
// It is kept in two pieces so that the program's binary never holds it.
inline constexpr std::string_view tagMarkerHead = "--";
inline constexpr std::string_view tagMarkerTail = "N1Ft3z3t";
inline constexpr std::size_t tagMarkerLength = 10;
static_assert(tagMarkerHead.size() + tagMarkerTail.size() == tagMarkerLength);

inline Text tagMarker() {
    return joinText(Text(tagMarkerHead), Text(tagMarkerTail));
}

}  // namespace quillfader
