// What a terminal has to draw of a frame: the cells that differ from the
// frame it shows, as spans along the rows.
#pragma once

#include <span>
#include <vector>

#include "console/screen_terminal.h"

namespace quillfader {

// The cells of the next frame from this place (0-based) on.
struct CellSpan {
    int row = 0;
    int column = 0;
    std::span<const ScreenCell> cells;
};

// Each span is the longest stretch of changed cells in its row, in the order
// of the rows and columns. When `shown` does not hold a frame of this size,
// nothing of it counts and every row is one span. `take` is given each span in
// turn, so that no list of them is made.
template <class Take>
void forEachChangedSpan(std::span<const ScreenCell> shown, std::span<const ScreenCell> next,
                        ScreenSize size, Take&& take) {
    const bool whole = shown.size() != next.size();
    for (int row = 0; row < size.rows; ++row) {
        const auto first = static_cast<std::size_t>(row) * static_cast<std::size_t>(size.columns);
        auto changed = [&](int column) {
            auto i = first + static_cast<std::size_t>(column);
            return whole || shown[i] != next[i];
        };
        for (int column = 0; column < size.columns;) {
            if (!changed(column)) {
                ++column;
                continue;
            }
            int end = column;
            while (end < size.columns && changed(end)) ++end;
            take(CellSpan{row, column,
                          next.subspan(first + static_cast<std::size_t>(column),
                                       static_cast<std::size_t>(end - column))});
            column = end;
        }
    }
}

// The same spans as a list.
std::vector<CellSpan> changedSpans(std::span<const ScreenCell> shown,
                                   std::span<const ScreenCell> next, ScreenSize size);

}  // namespace quillfader
