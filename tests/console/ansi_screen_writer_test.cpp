// The bytes of frames, to the byte.
#include "console/ansi_screen_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace quillfader {
namespace {

constexpr ScreenSize small{2, 3};

std::vector<ScreenCell> frameOf(const std::string& text, std::uint8_t attribute = 0x07) {
    std::vector<ScreenCell> cells;
    for (char c : text) cells.push_back({static_cast<std::uint8_t>(c), attribute});
    return cells;
}

TEST(AnsiScreenWriter, FirstFrameIsWholeAfterHidingTheCursor) {
    AnsiScreenWriter writer(true);
    auto cells = frameOf(" A \x01\xDB\xFF");
    EXPECT_EQ(writer.frame(cells, small),
              "\x1b[?25l\x1b[?7l\x1b[1;1H\x1b[0;37;40m A \x1b[2;1H"
              "\u263A\u2588\u00A0");
}

TEST(AnsiScreenWriter, OnlyChangedCellsAreSent) {
    AnsiScreenWriter writer(true);
    auto cells = frameOf("abcdef");
    writer.frame(cells, small);
    EXPECT_EQ(writer.frame(cells, small), "");
    cells[5].code = 'z';
    EXPECT_EQ(writer.frame(cells, small), "\x1b[2;3H\x1b[0;37;40mz");
    // Neighbours need no cursor move; a gap does.
    cells[0].code = cells[1].code = 'y';
    cells[3].code = 'x';
    EXPECT_EQ(writer.frame(cells, small), "\x1b[1;1H\x1b[0;37;40myy\x1b[2;1Hx");
}

TEST(AnsiScreenWriter, AttributeChangesOnlyWhereTheAttributeChanges) {
    AnsiScreenWriter writer(true);
    auto cells = frameOf("abcdef");
    writer.frame(cells, small);
    cells[0].attribute = 0x8C;  // blinking light red
    cells[1].attribute = 0x8C;
    cells[2].attribute = 0x1E;  // yellow on blue
    EXPECT_EQ(writer.frame(cells, small), "\x1b[1;1H\x1b[0;5;91;40mab\x1b[0;93;44mc");
}

// A blank draws nothing, so it goes without blink: no terminal can show
// blink on it as a lighter background.
TEST(AnsiScreenWriter, BlanksAreSentWithoutBlink) {
    AnsiScreenWriter writer(true);
    auto cells = frameOf(std::string("E \0\xFF", 4) + "xy");
    writer.frame(frameOf("qqqqqq"), small);
    for (std::size_t i = 0; i < 4; ++i) cells[i].attribute = 0x8C;
    EXPECT_EQ(writer.frame(cells, small),
              "\x1b[1;1H\x1b[0;5;91;40mE\x1b[0;91;40m  \x1b[2;1H\xC2\xA0\x1b[0;37;40mxy");
}

TEST(AnsiScreenWriter, AsciiFallback) {
    AnsiScreenWriter writer(false);
    auto cells = frameOf(std::string("\x01\x7F\xFF\x00z\xDB", 6));
    EXPECT_EQ(writer.frame(cells, small), "\x1b[?25l\x1b[?7l\x1b[1;1H\x1b[0;37;40m?? \x1b[2;1H z?");
}

TEST(AnsiScreenWriter, AWholeRedrawClearsFirst) {
    AnsiScreenWriter writer(true);
    auto cells = frameOf("abcdef");
    writer.frame(cells, small);
    writer.redrawWhole();
    // Hidden cursor and no autowrap again too, as a stop may have undone them.
    EXPECT_EQ(writer.frame(cells, small),
              "\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J\x1b[1;1H\x1b[0;37;40mabc\x1b[2;1Hdef");
    EXPECT_EQ(writer.frame(cells, small), "");
}

TEST(AnsiScreenWriter, RestoreAfterAFrame) {
    AnsiScreenWriter writer(true);
    EXPECT_EQ(writer.restore(24, 1), "");  // nothing was drawn, nothing to undo
    writer.frame(frameOf("abcdef"), small);
    EXPECT_EQ(writer.restore(24, 1), "\x1b[0m\x1b[?7h\x1b[24;1H\x1b[?25h");
    EXPECT_EQ(writer.restore(0, 0), "\x1b[0m\x1b[?7h\x1b[?25h");
}

// A frame of 1000 by 1000 cells, each a glyph of three bytes in its own
// colour: the bytes of the whole frame, in pieces that each stay near the
// piece's size.
TEST(AnsiScreenWriter, ALargeFrameGoesOutInPieces) {
    constexpr ScreenSize large{1000, 1000};
    std::vector<ScreenCell> cells(1000 * 1000);
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = {0xDB, static_cast<std::uint8_t>(i % 2 ? 0x0C : 0x8A)};
    AnsiScreenWriter whole(true), inPieces(true);
    const std::string expected = whole.frame(cells, large);
    std::string joined;
    std::size_t largest = 0, count = 0;
    inPieces.frame(cells, large, [&](std::string_view piece) {
        joined += piece;
        largest = std::max(largest, piece.size());
        ++count;
    });
    EXPECT_EQ(joined, expected);
    EXPECT_GT(count, expected.size() / AnsiScreenWriter::framePieceSize);
    EXPECT_LE(largest, AnsiScreenWriter::framePieceSize + 64);
}

}  // namespace
}  // namespace quillfader
