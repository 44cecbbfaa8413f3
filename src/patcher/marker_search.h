// The search for the tag marker in a run of bytes: the scan's inner loop, which
// must keep its pace on long runs of the marker's first byte.
#pragma once

#include <cstdint>
#include <vector>

namespace quillfader {

// The first place at or after `from` where the ten bytes of `marker` stand
// whole before `end`; null when there is none.
const std::uint8_t* findMarker(const std::uint8_t* from, const std::uint8_t* end,
                               const std::uint8_t* marker);

// Every way of searching that this processor can run, the one that
// findMarker takes first, so that each can be held against the others.
struct MarkerFinder {
    const char* name;
    const std::uint8_t* (*find)(const std::uint8_t* from, const std::uint8_t* end,
                                const std::uint8_t* marker);
};
std::vector<MarkerFinder> markerFinders();

}  // namespace quillfader
