// The changed spans both terminals draw from.
#include "console/changed_spans.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillfader {
namespace {

// Row by row, counted from 0, so the index is row * 4 + column: the X in "abcdeXgh" is cell 5,
// shown as "1,1".
constexpr ScreenSize size{2, 4};

// The fixed attribute keeps the codes as the one difference between frames; a test about
// attributes sets its own afterwards.
std::vector<ScreenCell> frameOf(const std::string& text) {
    std::vector<ScreenCell> cells;
    for (char c : text) cells.push_back({static_cast<std::uint8_t>(c), 0x07});
    return cells;
}

// Each span as "row,column:its codes".
std::vector<std::string> spansOf(const std::vector<CellSpan>& spans) {
    // Only codes go into the text, so a span that changed in attribute alone shows its old
    // letters.
    std::vector<std::string> shown;
    for (const CellSpan& span : spans) {
        std::string text = std::to_string(span.row) + ',' + std::to_string(span.column) + ':';
        for (const ScreenCell& cell : span.cells) text += static_cast<char>(cell.code);
        shown.push_back(text);
    }
    return shown;
}

// The gap case leaves cell 1 as it was: X at column 0 and YZ from column 2 stay separate spans,
// and the unchanged b is in neither.
TEST(ChangedSpans, TheLongestStretchesOfChangedCellsInEachRow) {
    const auto shown = frameOf("abcdefgh");
    struct Case {
        const char* what;
        std::string next;
        std::vector<std::string> spans;
    } cases[] = {
        {"nothing changed", "abcdefgh", {}},
        {"one cell", "abcdeXgh", {"1,1:X"}},
        {"a gap splits a span", "XbYZefgh", {"0,0:X", "0,2:YZ"}},
        {"a row's end splits a span", "abcXYfgh", {"0,3:X", "1,0:Y"}},
        {"everything", "ABCDEFGH", {"0,0:ABCD", "1,0:EFGH"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(spansOf(changedSpans(shown, frameOf(c.next), size)), c.spans) << c.what;
}

TEST(ChangedSpans, AnAttributeAloneIsAChange) {
    auto next = frameOf("abcdefgh");
    // Changes row 1, column 2 without touching its g, so the span expected below holds a letter
    // that both frames share.
    next[6].attribute = 0x8C;
    EXPECT_EQ(spansOf(changedSpans(frameOf("abcdefgh"), next, size)),
              std::vector<std::string>{"1,2:g"});
}

TEST(ChangedSpans, WithoutAFrameOfTheSizeShownEveryRowIsOneRun) {
    const std::vector<std::string> whole = {"0,0:abcd", "1,0:efgh"};
    // An empty frame stands for nothing shown yet: each row is one span from column 0, as it is
    // for the frame two cells short below.
    EXPECT_EQ(spansOf(changedSpans({}, frameOf("abcdefgh"), size)), whole);
    EXPECT_EQ(spansOf(changedSpans(frameOf("abcdef"), frameOf("abcdefgh"), size)), whole);
}

}  // namespace
}  // namespace quillfader
