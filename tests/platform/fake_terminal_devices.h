// The two terminal devices for tests: what the code under test sends is
// recorded, what a user types comes from queues.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/terminal_devices.h"

namespace quillfader::testing {

// Stands in for both kinds of terminal in tests, with no real device behind it. Both fakes keep
// their state in public members: a test fills the input side and sets the size before running the
// code under test, then reads back what was written, how often the mode was restored and whether
// break checking was left off. No wait blocks, so input has to be queued beforehand. The two
// borrowing classes add no behaviour and forward each call to a device the test still holds, which
// lets the test inspect it after the code that owned the wrapper has destroyed it.
class FakeByteTerminal : public ByteTerminal {
  public:
    ScreenSize screenSize;
    bool utf8 = true;
    std::string written;
    // Bytes that can be read now, without a wait; pieces from arrivals are appended here.
    std::string waiting;
    // What arrives while the terminal is waited on, one piece a wait.
    std::deque<std::string> arrivals;
    // One entry for each wait, in call order, with an unset timeout kept as unset.
    std::vector<std::optional<std::chrono::milliseconds>> waits;
    std::string fatalSignalBytes;
    bool sizeChanged = false;
    bool breakCheckingOff = false;
    int modeRestores = 0;

    ScreenSize size() override { return screenSize; }
    bool takesUtf8() override { return utf8; }
    void write(std::string_view bytes) override { written.append(bytes); }
    // Hands over everything at once and leaves the buffer empty, so a second call without a wait
    // between returns an empty string.
    std::string readWaiting() override { return std::exchange(waiting, ""); }
    bool waitForInput(std::optional<std::chrono::milliseconds> timeout) override {
        waits.push_back(timeout);
        // With nothing left to arrive, the result tells only whether unread bytes remain; false
        // plays the part of a timeout, though no time passes.
        if (arrivals.empty()) return !waiting.empty();
        // The piece joins bytes not yet read: with "a" waiting and "b", "c" to arrive, one wait
        // leaves "ab" to read and "c" for the next wait.
        waiting += arrivals.front();
        arrivals.pop_front();
        return true;
    }
    // Drops only what has already come in; pieces in arrivals still come with later waits.
    void discardInput() override { waiting.clear(); }
    // Reading the request clears it, so one set by the test is reported once.
    bool takeRedrawRequest() override { return std::exchange(sizeChanged, false); }
    // Keeps a copy that replaces the earlier one, so the caller's bytes need not outlive the call.
    void setBytesForFatalSignal(std::string_view bytes) override { fatalSignalBytes = bytes; }
    void switchBreakCheckingOff() override { breakCheckingOff = true; }
    void restoreBreakChecking() override { breakCheckingOff = false; }
    void restoreMode() override { ++modeRestores; }
};

class FakeCellConsole : public CellConsole {
  public:
    // One writeCells call: where the block starts, its size, and its cells split into two parallel
    // sequences, where entry i of each comes from cell i.
    struct Write {
        int row, column, rows, columns;
        std::u16string glyphs;
        std::vector<std::uint8_t> attributes;
    };
    ScreenSize screenSize;
    std::vector<Write> writes;
    bool cursorShown = true;
    int cursorRow = 0, cursorColumn = 0;
    std::deque<ConsoleKeyEvent> events;
    int modeRestores = 0;
    bool breakCheckingOff = false;

    ScreenSize size() override { return screenSize; }
    void writeCells(std::span<const ConsoleCell> cells, int columns, int row, int column) override {
        // The row count follows from the span, so columns must not be zero: 160 cells at 80
        // columns make 2 rows.
        Write write{row, column, static_cast<int>(cells.size()) / columns, columns, {}, {}};
        for (const ConsoleCell& cell : cells) {
            write.glyphs += cell.glyph;
            write.attributes.push_back(cell.attribute);
        }
        writes.push_back(write);
    }
    void hideCursor() override { cursorShown = false; }
    void showCursor() override { cursorShown = true; }
    void placeCursor(int row, int column) override {
        cursorRow = row;
        cursorColumn = column;
    }
    void beep() override {}
    std::optional<ConsoleKeyEvent> readKeyEvent() override {
        if (events.empty()) return std::nullopt;
        ConsoleKeyEvent event = events.front();
        events.pop_front();
        return event;
    }
    // Returns at once even when events is empty; readKeyEvent then gives nullopt.
    void waitForInput() override {}
    void discardInput() override { events.clear(); }
    void switchBreakCheckingOff() override { breakCheckingOff = true; }
    void restoreBreakChecking() override { breakCheckingOff = false; }
    void restoreMode() override { ++modeRestores; }
};

// Hand a test's own device to code that takes ownership of one.
class BorrowedByteTerminal : public ByteTerminal {
  public:
    explicit BorrowedByteTerminal(ByteTerminal& device) : d_(device) {}
    ScreenSize size() override { return d_.size(); }
    bool takesUtf8() override { return d_.takesUtf8(); }
    void write(std::string_view bytes) override { d_.write(bytes); }
    std::string readWaiting() override { return d_.readWaiting(); }
    bool waitForInput(std::optional<std::chrono::milliseconds> timeout) override {
        return d_.waitForInput(timeout);
    }
    void discardInput() override { d_.discardInput(); }
    bool takeRedrawRequest() override { return d_.takeRedrawRequest(); }
    void setBytesForFatalSignal(std::string_view bytes) override {
        d_.setBytesForFatalSignal(bytes);
    }
    void switchBreakCheckingOff() override { d_.switchBreakCheckingOff(); }
    void restoreBreakChecking() override { d_.restoreBreakChecking(); }
    void restoreMode() override { d_.restoreMode(); }

  private:
    // Not owned: the device must outlive this wrapper, and destroying the wrapper leaves it
    // untouched.
    ByteTerminal& d_;
};

// The same borrowing for a cell console, so a test can look at the recorded writes and cursor
// afterwards.
class BorrowedCellConsole : public CellConsole {
  public:
    explicit BorrowedCellConsole(CellConsole& console) : c_(console) {}
    ScreenSize size() override { return c_.size(); }
    void writeCells(std::span<const ConsoleCell> cells, int columns, int row, int column) override {
        c_.writeCells(cells, columns, row, column);
    }
    void hideCursor() override { c_.hideCursor(); }
    void showCursor() override { c_.showCursor(); }
    void placeCursor(int row, int column) override { c_.placeCursor(row, column); }
    void beep() override { c_.beep(); }
    std::optional<ConsoleKeyEvent> readKeyEvent() override { return c_.readKeyEvent(); }
    void waitForInput() override { c_.waitForInput(); }
    void discardInput() override { c_.discardInput(); }
    void switchBreakCheckingOff() override { c_.switchBreakCheckingOff(); }
    void restoreBreakChecking() override { c_.restoreBreakChecking(); }
    void restoreMode() override { c_.restoreMode(); }

  private:
    CellConsole& c_;
};

}  // namespace quillfader::testing
