// The ANSI terminal over a byte terminal: keys as they arrive, and the
// terminal given back.
#include "console/ansi_terminal.h"

#include <gtest/gtest.h>

#include "platform/fake_terminal_devices.h"

namespace quillfader {
namespace {

using namespace std::chrono_literals;

// The device is declared before the terminal and so is destroyed after it. The optional lets a
// test end the terminal early and still look at what it left on the device.
class AnsiTerminalTest : public ::testing::Test {
  protected:
    testing::FakeByteTerminal device;
    std::optional<AnsiTerminal> terminal{std::in_place,
                                         std::make_unique<testing::BorrowedByteTerminal>(device)};
};

TEST_F(AnsiTerminalTest, ALoneEscWaitsBrieflyForTheRestOfASequence) {
    // With nothing behind the ESC, one wait of 50 ms passes before it counts as the key itself.
    device.waiting = "\x1b";
    EXPECT_EQ(terminal->readKey(), (KeyPress{0x1B, 0x01}));
    ASSERT_EQ(device.waits.size(), 1u);
    EXPECT_EQ(device.waits[0], 50ms);

    device.waiting = "\x1b[";
    device.arrivals = {"1;5A"};
    EXPECT_EQ(terminal->readKey(), (KeyPress{0, 0x8D}));  // Ctrl+Up
    // The first read returns only the x; the ESC behind it is kept for the next read, and the
    // third finds nothing.
    device.waiting = "x\x1b";
    EXPECT_EQ(terminal->readKey(), (KeyPress{'x', 0}));
    EXPECT_EQ(terminal->readKey(), (KeyPress{0x1B, 0x01}));
    EXPECT_EQ(terminal->readKey(), std::nullopt);
}

TEST_F(AnsiTerminalTest, DiscardedKeysIncludeAHalfSequence) {
    device.waiting = "\x1b[1";
    EXPECT_EQ(terminal->readKey(), std::nullopt);  // dropped once nothing more came
    device.waiting = "\x1b[";
    device.arrivals = {"1"};
    terminal->readKey();
    terminal->discardKeys();
    // After the discard this A must be a plain letter, not the final byte of the sequence begun
    // above.
    device.waiting = "A";
    EXPECT_EQ(terminal->readKey(), (KeyPress{'A', 0}));
}

TEST_F(AnsiTerminalTest, GivenBackAsFound) {
    // These bytes are in place before any frame is drawn. They hold no cursor move, unlike those
    // of restore(24, 1) below.
    EXPECT_EQ(device.fatalSignalBytes, "\x1b[0m\x1b[?7h\x1b[?25h");
    terminal->draw(std::vector<ScreenCell>(4), {2, 2});
    device.written.clear();
    terminal->restore(24, 1);
    EXPECT_EQ(device.written, "\x1b[0m\x1b[?7h\x1b[24;1H\x1b[?25h");
    EXPECT_EQ(device.modeRestores, 1);
}

TEST_F(AnsiTerminalTest, PlainTextKeepsItsCursorPlace) {
    terminal->draw(std::vector<ScreenCell>(4), {2, 2});
    device.written.clear();
    terminal->beginPlainText(13, 1);
    EXPECT_EQ(device.written, "\x1b[0m\x1b[?7h\x1b[13;1H");
    device.written.clear();
    // The place given here is ignored: after beginPlainText a move to row 24 would take the cursor
    // away from the end of the plain text. Only now is the cursor shown again.
    terminal->restore(24, 1);
    EXPECT_EQ(device.written, "\x1b[0m\x1b[?7h\x1b[?25h");
}

TEST_F(AnsiTerminalTest, FramesThatNoLongerCoverTheTerminalClearItFirst) {
    device.screenSize = {25, 80};
    terminal->draw(std::vector<ScreenCell>(25 * 80), {25, 80});
    EXPECT_EQ(device.written.find("\x1b[2J"), std::string::npos);
    EXPECT_FALSE(terminal->takeRedrawRequest());
    // One size change gives one redraw request: taking it resets it, so the second call returns
    // false.
    device.sizeChanged = true;
    EXPECT_TRUE(terminal->takeRedrawRequest());
    EXPECT_FALSE(terminal->takeRedrawRequest());
    device.written.clear();
    // A frame of 10 by 40 on a screen of 25 by 80 leaves cells it never writes, so the old picture
    // has to be cleared before it.
    terminal->draw(std::vector<ScreenCell>(10 * 40), {10, 40});
    EXPECT_TRUE(device.written.starts_with("\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J\x1b[1;1H"))
        << device.written;

    // No size change is needed for this: a very first frame that fills 20 of 40 columns clears as
    // well.
    testing::FakeByteTerminal small;
    small.screenSize = {10, 40};
    AnsiTerminal first(std::make_unique<testing::BorrowedByteTerminal>(small));
    first.draw(std::vector<ScreenCell>(10 * 20), {10, 20});
    EXPECT_TRUE(small.written.starts_with("\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J")) << small.written;
}

TEST_F(AnsiTerminalTest, AnEndWithoutRestoreStillGivesTheTerminalBack) {
    terminal->switchBreakCheckingOff();
    terminal->draw(std::vector<ScreenCell>(4), {2, 2});
    // Destroys the terminal without a call to restore, so its destructor has to put back the mode,
    // once, turn break checking on again and show the cursor last.
    terminal.reset();
    EXPECT_EQ(device.modeRestores, 1);
    EXPECT_FALSE(device.breakCheckingOff);
    EXPECT_TRUE(device.written.ends_with("\x1b[?25h"));
}

}  // namespace
}  // namespace quillfader
