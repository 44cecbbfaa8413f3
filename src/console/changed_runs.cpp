#include "console/changed_runs.h"

namespace quillfader {

std::vector<CellRun> changedRuns(std::span<const ScreenCell> shown,
                                 std::span<const ScreenCell> next, ScreenSize size) {
    std::vector<CellRun> runs;
    const bool whole = shown.size() != next.size();
    for (int row = 0; row < size.rows; ++row) {
        auto first = static_cast<std::size_t>(row * size.columns);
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
            runs.push_back({row, column,
                            next.subspan(first + static_cast<std::size_t>(column),
                                         static_cast<std::size_t>(end - column))});
            column = end;
        }
    }
    return runs;
}

}  // namespace quillfader
