/*
 * Collects the runs in a vector; each holds only a span, so the frame's cells must outlive it.
 */
#include "console/changed_runs.h"

namespace quillfader {

std::vector<CellRun> changedRuns(std::span<const ScreenCell> shown,
                                 std::span<const ScreenCell> next, ScreenSize size) {
    std::vector<CellRun> runs;
    forEachChangedRun(shown, next, size, [&](const CellRun& run) { runs.push_back(run); });
    return runs;
}

}  // namespace quillfader
