// The PC console terminal over a cell console: changed cells only, glyphs
// and colours as the console takes them, keys through the keyboard table.
#include "console/pc_console_terminal.h"

#include <gtest/gtest.h>

#include "platform/fake_terminal_devices.h"

namespace quillfader {
namespace {

using Write = testing::FakeCellConsole::Write;

// The terminal owns just a wrapper around console, so the tests can read what reached the console
// even after the terminal is gone. console is declared first and is therefore destroyed last.
class PcConsoleTerminalTest : public ::testing::Test {
  protected:
    testing::FakeCellConsole console;
    // Optional so that a test can destroy the terminal, or build a second one, part way through.
    std::optional<PcConsoleTerminal> terminal{
        std::in_place, std::make_unique<testing::BorrowedCellConsole>(console)};
    // Row by row, so the index is row * 4 + column: cells[7] is row 1, column 3.
    std::vector<ScreenCell> cells = std::vector<ScreenCell>(3 * 4);
    static constexpr ScreenSize size{3, 4};

    // The console gets its size before the terminal asks for it, so the tests start from a 3x4
    // window.
    void SetUp() override {
        console.screenSize = size;
        terminal->size();
    }
};

TEST_F(PcConsoleTerminalTest, FirstFrameWholeWithTheCursorHidden) {
    cells[1] = {0x01, 0x8C};  // blinking light red shows light red
    cells[11] = {'z', 0x1E};
    terminal->draw(cells, size);
    EXPECT_FALSE(console.cursorShown);
    ASSERT_EQ(console.writes.size(), 1u);
    const Write& write = console.writes[0];
    EXPECT_EQ((std::array{write.row, write.column, write.rows, write.columns}),
              (std::array{0, 0, 3, 4}));
    // One glyph for each of the 12 cells: a blank, code 0x01 as U+263A, nine blanks and the z.
    // Cells left at their defaults come out as blanks.
    EXPECT_EQ(write.glyphs, u" \u263A" + std::u16string(9, u' ') + u"z");
    // 0x8C loses its top bit and becomes 0x0C, while 0x1E below has no such bit and passes
    // unchanged.
    EXPECT_EQ(write.attributes[1], 0x0C);
    EXPECT_EQ(write.attributes[11], 0x1E);
    EXPECT_EQ(write.attributes[0], 0x07);
}

TEST_F(PcConsoleTerminalTest, LaterFramesWriteOnlyTheRunsThatChanged) {
    terminal->draw(cells, size);
    // Forgets the first frame's write, so the checks below see only what later frames add.
    console.writes.clear();
    terminal->draw(cells, size);
    EXPECT_TRUE(console.writes.empty());
    cells[1].code = cells[2].code = 'a';  // row 0, columns 1 and 2
    cells[5].attribute = 0x0C;            // row 1, column 1
    cells[7].code = 'b';                  // row 1, column 3
    terminal->draw(cells, size);
    // Neighbours 1 and 2 join into one run. Cells 5 and 7 share a row, but the unchanged cell 6
    // between them splits them into two. A new attribute alone, as in cell 5, counts as a change.
    ASSERT_EQ(console.writes.size(), 3u);
    auto place = [](const Write& w) { return std::array{w.row, w.column, w.rows, w.columns}; };
    EXPECT_EQ(place(console.writes[0]), (std::array{0, 1, 1, 2}));
    EXPECT_EQ(console.writes[0].glyphs, u"aa");
    EXPECT_EQ(place(console.writes[1]), (std::array{1, 1, 1, 1}));
    EXPECT_EQ(console.writes[1].attributes[0], 0x0C);
    EXPECT_EQ(place(console.writes[2]), (std::array{1, 3, 1, 1}));
    EXPECT_EQ(console.writes[2].glyphs, u"b");
}

TEST_F(PcConsoleTerminalTest, AResizedWindowIsDrawnWhole) {
    terminal->draw(cells, size);
    EXPECT_FALSE(terminal->takeRedrawRequest());
    console.screenSize = {5, 6};
    console.writes.clear();
    EXPECT_TRUE(terminal->takeRedrawRequest());
    terminal->draw(cells, size);  // the same frame, on a window that now holds more
    // The cells equal those of the last frame, yet all are written again after the resize: first 5
    // * 6 = 30 blanks, then the 3x4 frame at the top left.
    ASSERT_EQ(console.writes.size(), 2u);
    auto place = [](const Write& w) { return std::array{w.row, w.column, w.rows, w.columns}; };
    EXPECT_EQ(place(console.writes[0]), (std::array{0, 0, 5, 6}));  // blanks over the window
    EXPECT_EQ(console.writes[0].glyphs, std::u16string(30, u' '));
    EXPECT_EQ(place(console.writes[1]), (std::array{0, 0, 3, 4}));
}

TEST_F(PcConsoleTerminalTest, KeysSkipEventsThatGiveNoKeyPress) {
    // Shift alone gives no key press, so the first readKey passes over it to the second event. Alt
    // turns that event's scan code 0x3B into 0x68.
    console.events = {{0x10, 0x2A, 0, true}, {0x70, 0x3B, 0, false, false, true}};
    EXPECT_EQ(terminal->readKey(), (KeyPress{0, 0x68}));  // Alt+F1
    EXPECT_EQ(terminal->readKey(), std::nullopt);
}

TEST_F(PcConsoleTerminalTest, GivenBackWithTheCursorWhereTheScreenLeftIt) {
    terminal->draw(cells, size);
    terminal->restore(24, 1);
    EXPECT_TRUE(console.cursorShown);
    EXPECT_EQ(console.cursorRow, 24);
    EXPECT_EQ(console.modeRestores, 1);

    // Replacing the terminal destroys the old one, which may still touch the console, so the
    // records are cleared only afterwards. The new wrapper refers to the same object, and
    // assigning to console keeps that reference good.
    terminal.emplace(std::make_unique<testing::BorrowedCellConsole>(console));
    console = {};
    terminal->draw(cells, size);
    terminal->beginPlainText(14, 1);
    terminal->restore(24, 1);
    EXPECT_EQ(console.cursorRow, 14);  // plain text moved it since
    terminal->switchBreakCheckingOff();
    // Destroying the terminal has to turn break checking back on by itself, as nothing here asks
    // for it.
    terminal.reset();
    EXPECT_FALSE(console.breakCheckingOff);
}

}  // namespace
}  // namespace quillfader
