/*
 * Collects the spans that forEachChangedSpan hands over; they view the cells of `next`, which must
 * outlive the list.
 */
#include "console/changed_spans.h"

namespace quillfader {

std::vector<CellSpan> changedSpans(std::span<const ScreenCell> shown,
                                   std::span<const ScreenCell> next, ScreenSize size) {
    std::vector<CellSpan> spans;
    forEachChangedSpan(shown, next, size, [&](const CellSpan& span) { spans.push_back(span); });
    return spans;
}

}  // namespace quillfader
