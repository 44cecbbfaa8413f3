#pragma once

#include <cstddef>

#include "support/text.h"

namespace quillfader {

// The ten bytes that the first pass puts at the start of every script to go.
// It is kept in two pieces so that the program's binary never holds it.
inline Text tagMarker() {
    return joinText("--", "N1Ft3z3t");
}

inline constexpr std::size_t tagMarkerLength = 10;

}  // namespace quillfader
