// What a terminal has to draw of a frame: the cells that differ from the
// frame it shows, as runs along the rows.
#pragma once

#include <span>
#include <vector>

#include "console/screen_terminal.h"

namespace quillfader {

// The cells of the next frame from this place (0-based) on.
struct CellRun {
    int row = 0;
    int column = 0;
    std::span<const ScreenCell> cells;
};

// Each run is the longest stretch of changed cells in its row, in the order
// of the rows and columns. When `shown` does not hold a frame of this size,
// nothing of it counts and every row is one run.
std::vector<CellRun> changedRuns(std::span<const ScreenCell> shown,
                                 std::span<const ScreenCell> next, ScreenSize size);

}  // namespace quillfader
