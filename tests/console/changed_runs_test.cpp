// The changed runs both terminals draw from.
#include "console/changed_runs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillfader {
namespace {

// Two rows of four cells, stored row by row and counted from 0: cell 5 of a frame is row 1, column
// 1.
constexpr ScreenSize size{2, 4};

// Each cell gets the same attribute, so two frames differ only in their codes unless a test
// changes an attribute itself.
std::vector<ScreenCell> frameOf(const std::string& text) {
    std::vector<ScreenCell> cells;
    for (char c : text) cells.push_back({static_cast<std::uint8_t>(c), 0x07});
    return cells;
}

// Each run as "row,column:its codes".
std::vector<std::string> runsOf(const std::vector<CellRun>& runs) {
    // The codes are copied into strings, so the result can be compared after the frames passed as
    // temporaries are gone.
    std::vector<std::string> shown;
    for (const CellRun& run : runs) {
        std::string text = std::to_string(run.row) + ',' + std::to_string(run.column) + ':';
        for (const ScreenCell& cell : run.cells) text += static_cast<char>(cell.code);
        shown.push_back(text);
    }
    return shown;
}

// In "abcXYfgh" cells 3 and 4 are neighbours in the vector but lie on different rows, which makes
// two runs.
TEST(ChangedRuns, TheLongestStretchesOfChangedCellsInEachRow) {
    const auto shown = frameOf("abcdefgh");
    struct Case {
        const char* what;
        std::string next;
        std::vector<std::string> runs;
    } cases[] = {
        {"nothing changed", "abcdefgh", {}},
        {"one cell", "abcdeXgh", {"1,1:X"}},
        {"a gap splits a run", "XbYZefgh", {"0,0:X", "0,2:YZ"}},
        {"a row's end splits a run", "abcXYfgh", {"0,3:X", "1,0:Y"}},
        {"everything", "ABCDEFGH", {"0,0:ABCD", "1,0:EFGH"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runsOf(changedRuns(shown, frameOf(c.next), size)), c.runs) << c.what;
}

TEST(ChangedRuns, AnAttributeAloneIsAChange) {
    auto next = frameOf("abcdefgh");
    // Cell 6 is row 1, column 2. Its code stays g, so comparing codes alone would find nothing.
    next[6].attribute = 0x8C;
    EXPECT_EQ(runsOf(changedRuns(frameOf("abcdefgh"), next, size)),
              std::vector<std::string>{"1,2:g"});
}

TEST(ChangedRuns, WithoutAFrameOfTheSizeShownEveryRowIsOneRun) {
    const std::vector<std::string> whole = {"0,0:abcd", "1,0:efgh"};
    EXPECT_EQ(runsOf(changedRuns({}, frameOf("abcdefgh"), size)), whole);
    // The six cells shown equal the first six of the new frame, yet both rows come back whole: a
    // frame of another size is not compared.
    EXPECT_EQ(runsOf(changedRuns(frameOf("abcdef"), frameOf("abcdefgh"), size)), whole);
}

}  // namespace
}  // namespace quillfader
