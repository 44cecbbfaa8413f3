#include "console/console_screen.h"
#include "console/key_source.h"

#include <gtest/gtest.h>

#include "console/fake_terminal.h"
#include "console/screens.h"
#include "helpers/test_helpers.h"
#include "platform/fake_clock.h"
#include "platform/fake_signals.h"
#include "platform/fake_streams.h"
#include "runtime/numbers.h"

namespace quillfader {
namespace {

using testing::errorOf;

testing::FakeStreams onTheTerminal() {
    testing::FakeStreams streams;
    streams.inputTerminal = streams.outputTerminal = true;
    return streams;
}

class ScreenTest : public ::testing::Test {
  protected:
    testing::FakeTerminal terminal;
    testing::FakeStreams streams = onTheTerminal();
    testing::FakeClock clock;
    SafePoints safePoints;
    ConsoleScreen screen{&terminal, streams, clock};
    KeySource keys{&terminal, streams, safePoints};

    void SetUp() override {
        screen.openConsole();
        screen.clearScreen();
    }
    // A cell as the terminal shows it once everything held back is drawn.
    ScreenCell shown(int r, int c) {
        screen.flush();
        return terminal.shown.at(static_cast<std::size_t>((r - 1) * 80 + c - 1));
    }
    // The characters the terminal shows in a row, columns from..to.
    std::string row(int r, int from = 1, int to = 80) {
        std::string text;
        for (int c = from; c <= to; ++c) text += static_cast<char>(shown(r, c).code);
        return text;
    }
    // The cursor's place as the terminal would be given back with it; a
    // pending wrap (column 81) shows in the last column.
    void at(int r, int c) {
        screen.restoreConsole();
        EXPECT_EQ(terminal.restoredRow, r);
        EXPECT_EQ(terminal.restoredColumn, std::min(c, 80));
    }
    // The cursor waits past the last column of row r: the next character
    // goes to the start of the row below.
    void pendingWrapAt(int r) {
        at(r, 81);
        screen.writeText("@", false);
        EXPECT_EQ(row(r + 1, 1, 1), "@");
        at(r + 1, 2);
    }
};

TEST_F(ScreenTest, ClearScreenBlanksEveryCellWithTheCurrentAttribute) {
    screen.writeText("x", false);
    screen.setColour(28);
    screen.clearScreen();
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) ASSERT_EQ(shown(r, c), (ScreenCell{' ', 0x8C}));
    at(1, 1);
    EXPECT_EQ(terminal.shown.size(), 25u * 80u);  // the terminal shows the model
}

TEST_F(ScreenTest, AttributeFromColourNumber) {
    const std::pair<int, int> cases[] = {{7, 0x07}, {23, 0x87}, {28, 0x8C}, {0, 0x00}, {31, 0x8F}};
    for (auto [colour, attribute] : cases) {
        screen.setColour(colour);
        screen.moveCursor(1, 1);
        screen.writeText("x", false);
        EXPECT_EQ(shown(1, 1).attribute, attribute) << colour;
    }
    EXPECT_EQ(errorOf([&] { screen.setColour(32); }), 5);
    EXPECT_EQ(errorOf([&] { screen.setColour(-1); }), 5);
}

TEST_F(ScreenTest, MoveCursorWithinTheScreen) {
    const std::pair<int, int> bad[] = {{0, 1}, {26, 1}, {1, 0}, {1, 81}};
    for (auto place : bad)
        EXPECT_EQ(errorOf([&] { screen.moveCursor(place.first, place.second); }), 5)
            << place.first << "," << place.second;
    screen.moveCursor(25, 80);
    at(25, 80);
}

TEST_F(ScreenTest, AnItemThatDoesNotFitStartsANewRow) {
    screen.moveCursor(5, 70);
    screen.writeText(std::string(11, 'a'), false);  // columns 70 to 80
    pendingWrapAt(5);
    screen.moveCursor(6, 70);
    screen.writeText(std::string(12, 'b'), false);
    EXPECT_EQ(row(7, 1, 12), std::string(12, 'b'));
    EXPECT_EQ(row(6, 70, 80), std::string(11, ' '));
    screen.moveCursor(8, 1);
    screen.writeText(std::string(100, 'c'), false);  // from column 1 nothing comes first
    EXPECT_EQ(row(8), std::string(80, 'c'));
    EXPECT_EQ(row(9, 1, 20), std::string(20, 'c'));
}

TEST_F(ScreenTest, PendingWrapThenLineEndMovesOneRow) {
    screen.moveCursor(4, 1);
    screen.writeText(std::string(80, 'w'), false);
    at(4, 81);
    screen.writeText("", true);
    at(5, 1);
    screen.moveCursor(6, 75);
    screen.writeText("12345", true);
    at(7, 1);
    screen.moveCursor(4, 1);
    screen.writeText(std::string(80, 'w'), false);
    pendingWrapAt(4);
}

struct CharacterCase {
    const char* what;
    int row, column;
    std::string text;
    int row2, column2;
};

TEST_F(ScreenTest, CharacterRules) {
    const CharacterCase cases[] = {
        {"beep", 5, 5, "\a", 5, 5},
        {"tab from 1", 5, 1, "\t", 5, 9},
        {"tab from 9", 5, 9, "\t", 5, 17},
        {"tab from 80", 5, 80, "\t", 5, 81},
        {"tab from 77", 5, 77, "\t", 5, 81},
        {"LF", 5, 9, "\n", 6, 1},
        {"CR", 5, 9, "\r", 6, 1},
        {"home", 5, 9, "\x0B", 1, 1},
        {"right", 5, 9, "\x1C", 5, 10},
        {"right from 80", 5, 80, "\x1C", 6, 1},
        {"right on row 24 stays", 24, 80, "\x1C", 24, 80},
        {"right on row 25 stays", 25, 80, "\x1C", 25, 80},
        {"left", 5, 9, "\x1D", 5, 8},
        {"left from 1", 5, 1, "\x1D", 4, 80},
        {"left on row 1 stays", 1, 1, "\x1D", 1, 1},
        {"left on row 25 stays", 25, 1, "\x1D", 25, 1},
        {"up", 5, 9, "\x1E", 4, 9},
        {"up on row 1", 1, 9, "\x1E", 1, 9},
        {"up on row 25", 25, 9, "\x1E", 25, 9},
        {"down", 5, 9, "\x1F", 6, 9},
        {"down on row 24", 24, 9, "\x1F", 24, 9},
        {"down on row 25", 25, 9, "\x1F", 25, 9},
    };
    for (const auto& c : cases) {
        screen.moveCursor(c.row, c.column);
        screen.writeText(c.text, false);
        SCOPED_TRACE(c.what);
        if (c.column2 > 80)
            pendingWrapAt(c.row2);
        else
            at(c.row2, c.column2);
    }
    EXPECT_EQ(terminal.beeps, 1);
}

TEST_F(ScreenTest, ControlCodesWithoutAnEffectArePrintable) {
    screen.moveCursor(3, 1);
    std::string codes = {'\x00', '\x01', '\x06', '\x08', '\x0E', '\x1A', '\x1B'};
    screen.writeText(codes, false);
    EXPECT_EQ(row(3, 1, 7), codes);
    EXPECT_EQ(row(3, 8, 8), " ");
}

TEST_F(ScreenTest, FormFeedClears) {
    screen.moveCursor(3, 1);
    screen.writeText("abc\x0Cz", false);
    EXPECT_EQ(row(3, 1, 3), "   ");
    EXPECT_EQ(row(1, 1, 1), "z");
    at(1, 2);
}

TEST_F(ScreenTest, ScrollingMovesRows1To24AndLeavesRow25) {
    for (int r = 1; r <= 25; ++r) {
        screen.moveCursor(r, 1);
        screen.writeText(std::string(1, static_cast<char>('A' + r - 1)), false);
    }
    screen.moveCursor(24, 5);
    screen.writeText("x", true);
    at(24, 1);
    EXPECT_EQ(row(1, 1, 1), "B");
    EXPECT_EQ(row(23, 1, 5), "X   x");
    EXPECT_EQ(row(24), std::string(80, ' '));
    EXPECT_EQ(row(25, 1, 1), "Y");
    // A line break on row 25 goes to row 24 and scrolls.
    screen.moveCursor(25, 3);
    screen.writeText("", true);
    at(24, 1);
    EXPECT_EQ(row(1, 1, 1), "C");
    EXPECT_EQ(row(25, 1, 1), "Y");
}

TEST_F(ScreenTest, AnItemThatWrapsOffRow24ScrollsAsItGoes) {
    screen.moveCursor(25, 1);
    screen.writeText("last", false);
    screen.moveCursor(24, 71);
    screen.setColour(28);
    screen.writeText("0123456789" + std::string(80, 'a') + "\tb", false);  // 92: from row 24
    EXPECT_EQ(row(23), "0123456789" + std::string(70, 'a'));
    EXPECT_EQ(row(24, 1, 18), std::string(10, 'a') + std::string(6, ' ') + "b ");
    EXPECT_EQ(row(25, 1, 4), "last");
    at(24, 18);
    EXPECT_EQ(shown(23, 1).attribute, 0x8C);
    EXPECT_EQ(shown(24, 16).attribute, 0x8C);  // the tab's blanks too
    EXPECT_EQ(shown(24, 80).attribute, 0x8C);  // the scroll blanks in the colour
    EXPECT_EQ(shown(25, 1).attribute, 0x07);
}

Text mismatchText(const Text& name) {
    return "Book '" + name + "' may be corrupt.\rThe Toolbook pass tagged" + numberText(5) +
           " scripts, but this pass modified" + numberText(3) + " tags.";
}

TEST_F(ScreenTest, LongMismatchTextWrapsThenTheCarriageReturnBreaks) {
    screen.moveCursor(13, 1);
    screen.writeText(mismatchText(std::string(60, 'n')), false);
    EXPECT_EQ(row(13, 61, 80), "nnnnnn' may be corru");
    EXPECT_EQ(row(13, 1, 6), "Book '");
    EXPECT_EQ(row(14, 1, 4), "pt. ");
    EXPECT_EQ(row(15, 1, 24), "The Toolbook pass tagged");
    EXPECT_EQ(row(15, 25, 27), " 5 ");

    screen.clearScreen();
    screen.moveCursor(13, 1);
    screen.writeText(mismatchText(std::string(57, 'n')), false);  // first sentence: 80
    EXPECT_EQ(row(13, 63, 80), "n' may be corrupt.");
    EXPECT_EQ(row(14, 1, 12), "The Toolbook");
}

TEST_F(ScreenTest, ErrorScreenOverALongProgressLine) {
    showTitleScreen(screen);
    showProgressLines(screen, 99, 99, numberText(1000));
    EXPECT_EQ(row(12, 1, 24), "Working..... 99  /  1000");
    terminal.keys.push_back({'q', 0});
    showErrorScreen(screen, keys, "Invalid Quillfader Command File.");
    EXPECT_EQ(row(12, 1, 25), "ERROR:                 0 ");
    EXPECT_EQ(shown(12, 1).attribute, 0x8C);
    EXPECT_EQ(shown(12, 23).attribute, 0x8C);
    EXPECT_EQ(shown(12, 24).attribute, 0x07);
    EXPECT_EQ(row(13, 1, 32), "Invalid Quillfader Command File.");
    EXPECT_EQ(row(23, 29, 50), "Press any key to EXIT.");
    at(24, 1);
    EXPECT_EQ(terminal.waits, 0);  // the waiting key ended it at once
}

TEST_F(ScreenTest, TitleScreenAndProgressLine) {
    showTitleScreen(screen);
    EXPECT_EQ(row(3, 27, 53), "Shareware Quillfader - V1.3");
    EXPECT_EQ(shown(3, 27).attribute, 0x07);
    EXPECT_EQ(row(12, 1, 12), "Working.....");
    EXPECT_EQ(shown(12, 1).attribute, 0x87);
    at(13, 1);
    showProgressLines(screen, 3, 3, numberText(12));
    EXPECT_EQ(row(12, 1, 21), "Working..... 3  /  12");
    // The progress line sets no colour: the title screen left grey behind.
    EXPECT_EQ(shown(12, 13).attribute, 0x07);
    at(13, 1);
}

// However slow the machine, no frame shows half a progress line: each line
// is one change of the screen, drawn whole, also among several shown at once.
TEST_F(ScreenTest, EachProgressLineIsDrawnWhole) {
    showTitleScreen(screen);
    screen.flush();
    // Every look at the clock is a frame later than the one before.
    clock.time += std::chrono::seconds(1);
    clock.step = std::chrono::seconds(1);
    auto expectShown = [&](int count) {
        std::string text;
        for (int c = 13; c <= 36; ++c)
            text += static_cast<char>(terminal.shown[(12 - 1) * 80 + c - 1].code);
        const std::string line = printedNumberText(count) + " /  123456";
        EXPECT_EQ(text, line + std::string(24 - line.size(), ' ')) << count;
    };
    for (int i : {9, 10, 123456}) {
        const int draws = terminal.draws;
        showProgressLines(screen, i, i, numberText(123456));
        EXPECT_EQ(terminal.draws, draws + 1) << i;
        expectShown(i);
    }
    const int draws = terminal.draws;
    showProgressLines(screen, 123457, 123460, numberText(123456));
    EXPECT_EQ(terminal.draws, draws + 4);
    expectShown(123460);
}

TEST_F(ScreenTest, KeyWaitSleepsBetweenEmptyPolls) {
    showErrorScreen(screen, keys, "x");
    EXPECT_EQ(terminal.waits, 1);
}

TEST_F(ScreenTest, TheKeyWaitShowsTheWholeErrorScreen) {
    showTitleScreen(screen);
    for (int i = 1; i <= 100; ++i)
        showProgressLines(screen, i, i, numberText(101));  // within one frame
    showErrorScreen(screen, keys, "x");
    ASSERT_EQ(terminal.waits, 1);
    auto shownRow = [&](int r) {
        std::string text;
        for (int c = 1; c <= 80; ++c)
            text += static_cast<char>(terminal.shownAtLastWait[(r - 1) * 80 + c - 1].code);
        return text;
    };
    EXPECT_EQ(shownRow(12).substr(0, 25), "ERROR:                 1 ");
    EXPECT_EQ(shownRow(23).substr(28, 22), "Press any key to EXIT.");
    EXPECT_LE(terminal.draws, 3);
}

TEST_F(ScreenTest, PollKeySkipsKeysThatGiveNothing) {
    terminal.keys = {{0, 0}, {0xFD, 0}, {0, 0x3B}};
    EXPECT_EQ(keys.poll(), Text("\0\x3B", 2));
    EXPECT_EQ(keys.poll(), "");
}

TEST(StreamOutput, ScreensAsBytes) {
    testing::FakeTerminal terminal;
    testing::FakeStreams streams;
    streams.inputTerminal = true;
    testing::FakeClock clock;
    ConsoleScreen screen(&terminal, streams, clock);
    screen.openConsole();
    showTitleScreen(screen);
    showProgressLines(screen, 1, 1, numberText(2));
    showProgressLines(screen, 2, 2, numberText(2));
    EXPECT_EQ(streams.output, "");  // held back until the end
    screen.restoreConsole();
    EXPECT_EQ(streams.output,
              "Shareware Quillfader - V1.3\r\nWorking.....\r\n 1  /  2\r\n 2  /  2\r\n");
    EXPECT_EQ(streams.writes, 1);
    // The screen itself shows the cleared screen.
    EXPECT_EQ(terminal.shown, std::vector<ScreenCell>(25 * 80, ScreenCell{}));
}

TEST(StreamOutput, HeldBackUntilAKeyWaitOrAReportAndSentInLargeWrites) {
    testing::FakeTerminal terminal;
    testing::FakeStreams streams;
    streams.inputTerminal = true;
    streams.input = {'k'};
    testing::FakeClock clock;
    ConsoleScreen screen(&terminal, streams, clock);
    SafePoints safePoints;
    KeySource keys(&terminal, streams, safePoints);
    screen.openConsole();
    showTitleScreen(screen);
    std::string lines = "Shareware Quillfader - V1.3\r\nWorking.....\r\n";
    // In runs of one to seven lines, as the batches of writes leave them.
    for (int i = 1; i <= 10000;) {
        const int last = std::min(10000, i + i % 7);
        showProgressLines(screen, i, last, numberText(10000));
        for (; i <= last; ++i) {
            lines += ' ';
            lines += std::to_string(i);
            lines += "  /  10000\r\n";
        }
    }
    EXPECT_GE(streams.output.size(), 2u * 64 * 1024);  // the full pieces went on their way
    EXPECT_LT(streams.output.size(), lines.size());
    waitForAnyKey(screen, keys);  // a key wait
    EXPECT_EQ(streams.output, lines);
    EXPECT_EQ(streams.writes, 3);

    screen.writeText("x", false);
    screen.beginPlainText();  // the failure report
    EXPECT_TRUE(streams.output.ends_with("\r\nx"));
}

// The bytes are held in one piece of 64 KiB that never grows: an item longer
// than that goes out in full pieces as it is written.
TEST(StreamOutput, ALongItemGoesOutInPiecesOfItsSize) {
    testing::FakeStreams streams;
    testing::FakeClock clock;
    ConsoleScreen screen(nullptr, streams, clock);
    screen.openConsole();
    // The line break's pair is split by the end of the first piece.
    std::string item(3 * 64 * 1024 + 5, 'x');
    item[64 * 1024 - 1] = '\n';
    screen.writeText(item, true);
    EXPECT_EQ(streams.writes, 3);
    EXPECT_EQ(streams.output.size(), 3u * 64 * 1024);
    screen.flush();
    item.replace(64 * 1024 - 1, 1, "\r\n");
    EXPECT_TRUE(streams.output == item + "\r\n");
}

TEST(StreamOutput, LineBreaksAndTheStreamColumn) {
    testing::FakeStreams streams;
    testing::FakeClock clock;
    ConsoleScreen screen(nullptr, streams, clock);
    screen.openConsole();
    auto sent = [&] {
        screen.flush();
        return streams.output;
    };
    screen.writeText("a\rb\nc", false);
    EXPECT_EQ(sent(), "a\r\nb\r\nc");
    streams.output.clear();
    screen.writeText(std::string(70, 'x'), false);  // stream column 72
    screen.writeText(std::string(10, 'y'), false);  // does not fit in 9
    EXPECT_EQ(sent(), std::string(70, 'x') + "\r\n" + std::string(10, 'y'));
    streams.output.clear();
    screen.writeText("\t", false);  // column 11 to 17
    screen.writeText(std::string(64, 'z'), false);
    EXPECT_EQ(sent(), "\t" + std::string(64, 'z'));
    screen.writeText("!", false);
    EXPECT_TRUE(sent().ends_with("\r\n!"));
    // A vertical tab and a form feed go out as they are and start the
    // column again.
    for (const char* code : {"\x0B", "\x0C"}) {
        screen.writeText("", true);
        sent();
        streams.output.clear();
        screen.writeText(std::string(70, 'v') + code, false);
        screen.writeText(std::string(80, 'w'), false);
        EXPECT_EQ(sent(), std::string(70, 'v') + code + std::string(80, 'w')) << code;
    }
}

// A name's bytes go to a file or a pipe as they are; to a terminal that the
// screen could not take (no controlling terminal) its control bytes go
// written out, while the line rules still act.
TEST(StreamOutput, ControlBytesWrittenOutOnlyWhenTheStreamIsATerminal) {
    const std::string name = "Book 'b\x7f\x9b\x1b[2J.tbk'\rnext";
    for (bool terminal : {false, true}) {
        testing::FakeStreams streams;
        streams.outputTerminal = terminal;
        testing::FakeClock clock;
        ConsoleScreen screen(nullptr, streams, clock);
        screen.openConsole();
        screen.writeText(name, false);
        // A byte written out takes four columns: "abc" no longer fits.
        screen.writeText(std::string(70, 'z') + "\x01", false);
        screen.writeText("abc", false);
        // With no byte that sets the column: written out, they take eight
        // columns, and the w's no longer fit.
        screen.writeText("", true);
        screen.writeText("\x7f\x9b", false);
        screen.writeText(std::string(75, 'w'), false);
        screen.flush();
        const std::string z(70, 'z'), w(75, 'w');
        EXPECT_EQ(streams.output, terminal ? "Book 'b\\x7f\\x9b\\x1b[2J.tbk'\r\nnext" + z +
                                                 "\\x01\r\nabc\r\n\\x7f\\x9b\r\n" + w
                                           : "Book 'b\x7f\x9b\x1b[2J.tbk'\r\nnext" + z + "\x01" +
                                                 "abc\r\n\x7f\x9b" + w)
            << terminal;
    }
}

// A count after text already on the line: it starts a new line when it does
// not fit into the rest of it, also where it lands across the end of a piece
// of 64 KiB.
TEST(StreamOutput, ACountAsItsPrintedText) {
    struct Case {
        std::size_t line;    // a whole line written first, ended: 0 for none
        std::size_t before;  // bytes then on the count's line
        std::int32_t count;
        bool newLine;
    };
    const std::size_t toPieceEnd = 64 * 1024 - 2;
    const Case cases[] = {
        {0, 0, 0, false},
        {0, 0, 7, false},
        {0, 0, -7, false},
        {0, 0, INT32_MAX, false},
        {0, 0, INT32_MIN, false},
        {0, 70, 100000, false},
        {0, 72, 100000, false},
        {0, 73, 100000, true},
        {0, 68, INT32_MIN, false},
        {0, 69, INT32_MIN, true},
        {0, 79, 0, true},
        {toPieceEnd - 5, 0, -123456, false},
        {toPieceEnd - 80, 75, -123456, true},
        {toPieceEnd - 81, 79, 7, true},
    };
    for (const Case& c : cases) {
        testing::FakeStreams streams;
        testing::FakeClock clock;
        ConsoleScreen screen(nullptr, streams, clock);
        screen.openConsole();
        std::string expected;
        if (c.line > 0) {
            screen.writeText(std::string(c.line, 'l'), true);
            expected = std::string(c.line, 'l') + "\r\n";
        }
        screen.writeText(std::string(c.before, 'x'), false);
        expected += std::string(c.before, 'x') + (c.newLine ? "\r\n" : "");
        expected += printedNumberText(c.count) + "\r\n";
        screen.writeCount(c.count, true);
        screen.flush();
        // The ends only, where the count is: the whole may be 64 KiB long.
        EXPECT_EQ(streams.output.size(), expected.size())
            << c.line << " " << c.before << " " << c.count;
        EXPECT_EQ(streams.output.substr(c.line), expected.substr(c.line));
        EXPECT_TRUE(streams.output == expected);
    }
}

// The progress line's one call writes what its three items written one by
// one write: on a line of its own, after text that leaves it no room, across
// the end of a piece, and with bytes that a terminal stream writes out; for
// counts that follow one another, across a new digit, and after other texts.
TEST(StreamOutput, ACountLineAsItsThreeItems) {
    struct Case {
        std::size_t line;    // a whole line written first, ended: 0 for none
        std::size_t before;  // bytes then on the count's line
        std::string between;
        std::string last;
        bool toATerminal;
    };
    const std::size_t toPieceEnd = 64 * 1024 - 2;
    const std::string tagged = numberText(2147483647);
    const Case cases[] = {
        {0, 0, " / ", tagged, false},
        {0, 0, " / ", tagged, true},
        {0, 60, " / ", tagged, false},
        {0, 75, " / ", tagged, false},
        {0, 79, " / ", tagged, true},
        {0, 0, " / ", std::string(70, 'x'), false},
        {0, 0, " / \x1b[2J", tagged, true},
        {0, 0, " / ", "\x01\x7f", true},
        {0, 0, " / ", "\r\n", false},
        {toPieceEnd - 3, 0, " / ", tagged, false},
        {toPieceEnd - 20, 0, " / ", tagged, false},
        {toPieceEnd - 26, 0, " / ", tagged, false},
        {toPieceEnd - 60, 0, " / ", tagged, false},
    };
    for (const Case& c : cases) {
        std::string out[2];
        for (bool oneCall : {false, true}) {
            testing::FakeStreams streams;
            streams.outputTerminal = c.toATerminal;
            testing::FakeClock clock;
            ConsoleScreen screen(nullptr, streams, clock);
            screen.openConsole();
            if (c.line > 0) screen.writeText(std::string(c.line, 'l'), true);
            screen.writeText(std::string(c.before, 'b'), false);
            // Each count's line, after any text put on its line first.
            const std::string same(c.last.size(), 'y');
            const struct {
                std::int32_t count;
                const std::string& last;
                std::string before;
            } lines[] = {{0, c.last, ""},         {1, c.last, ""},
                         {7, c.last, ""},         {8, c.last, std::string(70, 'b')},
                         {9, c.last, ""},         {10, c.last, ""},
                         {11, same, ""},          {12, c.last, ""},
                         {199, c.last, ""},       {200, c.last, ""},
                         {99, c.last, ""},        {100, c.last, ""},
                         {101, c.last, ""},       {-123456, c.last, ""},
                         {-123455, c.last, ""},   {2147483646, c.last, ""},
                         {2147483647, c.last, ""}};
            for (const auto& line : lines) {
                if (!line.before.empty()) screen.writeText(line.before, false);
                if (oneCall) {
                    screen.writeCountLine(line.count, c.between, line.last);
                } else {
                    screen.writeCount(line.count, false);
                    screen.writeText(c.between, false);
                    screen.writeText(line.last, true);
                }
            }
            screen.flush();
            out[oneCall] = streams.output;
        }
        EXPECT_TRUE(out[1] == out[0])
            << c.line << " " << c.before << " " << c.last.size() << " " << c.toATerminal;
        EXPECT_GT(out[1].size(), c.line + c.before + 16 * (c.between.size() + c.last.size()));
    }
}

// Lines of several counts at once, after a line of the first count with
// other texts and then text that leaves it no line of its own: as each
// line's three items one by one.
TEST(StreamOutput, CountLinesAfterOtherTextsForTheSameCount) {
    std::string out[2];
    for (bool batch : {false, true}) {
        testing::FakeStreams streams;
        testing::FakeClock clock;
        ConsoleScreen screen(nullptr, streams, clock);
        screen.openConsole();
        auto line = [&](std::int32_t count, const Text& last) {
            screen.writeCount(count, false);
            screen.writeText(" / ", false);
            screen.writeText(last, true);
        };
        if (batch) {
            screen.writeCountLine(5, " / ", "7");
            screen.writeText("bb", false);
            screen.writeCountLines(12, 13, 5, 7, " / ", "8");
        } else {
            line(5, "7");
            screen.writeText("bb", false);
            for (std::int32_t count : {5, 6, 7}) line(count, "8");
        }
        screen.flush();
        out[batch] = streams.output;
    }
    EXPECT_EQ(out[1], out[0]);
    EXPECT_EQ(out[0], " 5  / 7\r\nbb 5  / 8\r\n 6  / 8\r\n 7  / 8\r\n");
}

TEST(StreamInput, OneByteACheckThenTheEnd) {
    testing::FakeStreams streams;
    streams.outputTerminal = true;
    streams.input = {'a', 0};
    testing::FakeTerminal terminal;
    terminal.keys = {{'t', 0}};  // never read: keys come from standard input
    SafePoints safePoints;
    KeySource keys(&terminal, streams, safePoints);
    EXPECT_EQ(keys.poll(), "a");
    EXPECT_EQ(keys.poll(), Text(1, '\0'));
    EXPECT_THROW(keys.poll(), EndOfInput);
    EXPECT_EQ(terminal.keys.size(), 1u);
}

// A signal ends a key wait at the safe point in front of the sleep, or at
// the one after it when it comes while the wait sleeps.
TEST(KeyWait, ASafePointBeforeAndAfterTheSleep) {
    for (bool beforeTheWait : {true, false}) {
        testing::FakeTerminal terminal;
        testing::FakeStreams streams = onTheTerminal();
        testing::FakeSignals signals;
        signals.arriving = [&] { return beforeTheWait || terminal.waits > 0 ? 15 : 0; };
        SafePoints safePoints(&signals);
        KeySource keys(&terminal, streams, safePoints);
        int ended = 0;
        try {
            keys.wait();
        } catch (const EndBySignal& signal) {
            ended = signal.signal;
        }
        EXPECT_EQ(ended, 15) << beforeTheWait;
        EXPECT_EQ(terminal.waits, beforeTheWait ? 0 : 1);
    }
}

// The cursor goes anywhere on 25 rows of 80 columns, and nowhere else.
void expectAPcTextScreen(ConsoleScreen& screen) {
    EXPECT_EQ(errorOf([&] { screen.moveCursor(25, 80); }), 0);
    EXPECT_EQ(errorOf([&] { screen.moveCursor(26, 1); }), 5);
    EXPECT_EQ(errorOf([&] { screen.moveCursor(1, 81); }), 5);
}

TEST(SmallTerminal, TheScreensRunAsOn80x25) {
    testing::FakeTerminal terminal;
    terminal.screenSize = {10, 40};
    testing::FakeStreams streams;
    streams.inputTerminal = streams.outputTerminal = true;
    testing::FakeClock clock;
    ConsoleScreen screen(&terminal, streams, clock);
    screen.openConsole();
    expectAPcTextScreen(screen);
    showTitleScreen(screen);
    showProgressLines(screen, 1, 1, numberText(1));
    screen.restoreConsole();
    EXPECT_EQ(terminal.shownSize, (ScreenSize{10, 40}));
    std::string row9;
    for (int c = 0; c < 20; ++c) row9 += static_cast<char>(terminal.shown[8 * 40 + c].code);
    EXPECT_EQ(row9, "Working..... 1  /  1");  // model row 12 in the window of rows 4 to 13
    EXPECT_EQ(terminal.restoredRow, 10);
}

TEST(NoTerminal, TheModelStillRuns) {
    testing::FakeStreams streams;
    streams.outputTerminal = streams.inputTerminal = true;  // but no terminal to draw on
    testing::FakeClock clock;
    ConsoleScreen screen(nullptr, streams, clock);
    screen.openConsole();
    showTitleScreen(screen);
    EXPECT_EQ(streams.output, "");  // held back until a flush
    screen.flush();
    EXPECT_EQ(streams.output, "Shareware Quillfader - V1.3\r\nWorking.....\r\n");
    expectAPcTextScreen(screen);
}

}  // namespace
}  // namespace quillfader
