// Frames at a frame rate, on a clock the test moves, and the window a small
// terminal shows.
#include "console/screen_presenter.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/fake_terminal.h"
#include "platform/fake_clock.h"

namespace quillfader {
namespace {

using namespace std::chrono_literals;

TEST(ScreenPresenter, FramesAreCoalescedAndTheLastIsAlwaysDrawn) {
    testing::FakeTerminal terminal;
    testing::FakeClock clock;
    ScreenPresenter presenter(&terminal, clock);
    constexpr ScreenSize size{25, 80};
    EXPECT_EQ(presenter.open(), size);
    std::vector<ScreenCell> cells(25 * 80);
    const ScreenImage image{cells, size, 1};

    presenter.changed(image);
    EXPECT_EQ(terminal.draws, 1);  // the first frame at once
    for (std::uint8_t code = 'a'; code <= 'z'; ++code) {
        cells[0].code = code;
        presenter.changed(image);
    }
    clock.time += 20ms;
    cells[1].code = '1';
    presenter.changed(image);
    EXPECT_EQ(terminal.draws, 1);
    clock.time += 14ms;  // a thirtieth of a second since the first frame
    cells[2].code = '2';
    presenter.changed(image);
    EXPECT_EQ(terminal.draws, 2);
    EXPECT_EQ(terminal.shown, cells);

    cells[3].code = '3';
    presenter.changed(image);
    EXPECT_EQ(terminal.draws, 2);
    presenter.presentNow(image);
    EXPECT_EQ(terminal.draws, 3);
    EXPECT_EQ(terminal.shown, cells);
    presenter.presentNow(image);
    EXPECT_EQ(terminal.draws, 3);  // nothing new to show
}

// A model of 25x80 whose rows hold their letter, A to Y, in every column.
class WindowTest : public ::testing::Test {
  protected:
    testing::FakeTerminal terminal;
    testing::FakeClock clock;
    ScreenPresenter presenter{&terminal, clock};
    std::vector<ScreenCell> cells;

    void SetUp() override {
        for (int row = 0; row < 25; ++row)
            for (int column = 0; column < 80; ++column)
                cells.push_back({static_cast<std::uint8_t>('A' + row), 0x07});
    }
    ScreenImage at(int cursorRow) { return {cells, {25, 80}, cursorRow}; }
    // The first column of each row shown.
    std::string shownRows() {
        std::string rows;
        for (int row = 0; row < terminal.shownSize.rows; ++row)
            rows += static_cast<char>(terminal.shown[row * terminal.shownSize.columns].code);
        return rows;
    }
};

TEST_F(WindowTest, TheModelKeepsTheSizeOfATerminalThatHoldsAPcScreen) {
    const std::pair<ScreenSize, ScreenSize> cases[] = {
        {{25, 80}, {25, 80}}, {{25, 40}, {25, 40}}, {{50, 132}, {50, 132}},
        {{24, 80}, {25, 80}}, {{25, 39}, {25, 80}}, {{10, 40}, {25, 80}},
    };
    for (auto [found, model] : cases) {
        terminal.screenSize = found;
        EXPECT_EQ(presenter.open(), model) << found.rows << "x" << found.columns;
    }
}

TEST_F(WindowTest, ASmallTerminalShowsTheRowsAroundTheCursor) {
    terminal.screenSize = {10, 40};
    presenter.open();
    presenter.presentNow(at(1));
    presenter.changed(at(1));
    EXPECT_EQ(terminal.shownSize, (ScreenSize{10, 40}));
    EXPECT_EQ(shownRows(), "ABCDEFGHIJ");
    presenter.presentNow(at(13));  // the cursor moved below: the window follows
    EXPECT_EQ(shownRows(), "DEFGHIJKLM");
    presenter.presentNow(at(10));  // still in view: the window stays
    EXPECT_EQ(shownRows(), "DEFGHIJKLM");
    presenter.presentNow(at(24));
    EXPECT_EQ(shownRows(), "OPQRSTUVWX");
    presenter.restore(at(24), 24, 50);
    EXPECT_EQ((std::pair{terminal.restoredRow, terminal.restoredColumn}), (std::pair{10, 40}));
}

TEST_F(WindowTest, EightyByTwentyFourShowsRowsOneToTwentyFour) {
    terminal.screenSize = {24, 80};
    presenter.open();
    presenter.changed(at(24));
    EXPECT_EQ(shownRows(), "ABCDEFGHIJKLMNOPQRSTUVWX");
    presenter.beginPlainText(at(24), 24, 1);
    EXPECT_EQ((std::pair{terminal.plainTextRow, terminal.plainTextColumn}), (std::pair{24, 1}));
    terminal.redrawRequested = true;
    presenter.presentNow(at(24));
    EXPECT_EQ(terminal.draws, 1);  // plain text owns the terminal now
}

TEST_F(WindowTest, AResizedTerminalIsDrawnWholeAtItsNewSize) {
    terminal.screenSize = {25, 80};
    presenter.open();
    presenter.changed(at(24));
    terminal.screenSize = {10, 40};
    terminal.redrawRequested = true;
    presenter.presentNow(at(24));  // nothing changed in the model
    EXPECT_EQ(terminal.draws, 2);
    EXPECT_EQ(terminal.shownSize, (ScreenSize{10, 40}));
    EXPECT_EQ(shownRows(), "OPQRSTUVWX");
    terminal.screenSize = {25, 80};
    terminal.redrawRequested = true;
    presenter.presentNow(at(24));
    EXPECT_EQ(terminal.shownSize, (ScreenSize{25, 80}));
    EXPECT_EQ(shownRows(), "ABCDEFGHIJKLMNOPQRSTUVWXY");
}

}  // namespace
}  // namespace quillfader
