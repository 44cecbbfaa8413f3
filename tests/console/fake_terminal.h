// A terminal for tests: what is drawn and beeped is recorded; keys come from
// a queue.
#pragma once

#include <deque>
#include <utility>
#include <vector>

#include "console/screen_terminal.h"

namespace quillfader::testing {

// Tests fill in screenSize, redrawRequested and keys, run the code, then read the recorded fields.
// Cells are copied on each draw, so shown stays as drawn even when the caller changes its own
// buffer afterwards.
class FakeTerminal : public Terminal {
  public:
    ScreenSize screenSize;
    bool redrawRequested = false;
    std::vector<ScreenCell> shown;
    ScreenSize shownSize;
    int plainTextRow = 0, plainTextColumn = 0;
    int restoredRow = 0, restoredColumn = 0;
    // The frame as it stood at the latest waitForKey; later draws replace shown but leave this
    // copy alone.
    std::vector<ScreenCell> shownAtLastWait;
    int draws = 0;
    int beeps = 0;
    int waits = 0;
    std::deque<KeyPress> keys;
    bool restored = false;
    bool breakCheckingOff = false;
    // Counts only the switches off. Restoring clears breakCheckingOff but keeps this number, so a
    // test can still tell that checking was off for a while.
    int breakCheckingSwitches = 0;

    ScreenSize size() override { return screenSize; }
    // Reading the request also clears it: one true set by a test is answered once, and the next
    // call gives false.
    bool takeRedrawRequest() override { return std::exchange(redrawRequested, false); }
    void draw(std::span<const ScreenCell> cells, ScreenSize size) override {
        shown.assign(cells.begin(), cells.end());
        shownSize = size;
        ++draws;
    }
    std::size_t drawingMemory(ScreenSize) const override { return 0; }
    void beep() override { ++beeps; }
    // Takes the oldest key from the queue and never waits; an empty queue gives nullopt.
    std::optional<KeyPress> readKey() override {
        if (keys.empty()) return std::nullopt;
        KeyPress key = keys.front();
        keys.pop_front();
        return key;
    }
    // Returns at once. The key it adds to an empty queue stays there for the next readKey, so code
    // that waits and then reads gets a key instead of waiting forever.
    void waitForKey() override {
        ++waits;
        shownAtLastWait = shown;
        if (keys.empty()) keys.push_back({'k', 0});  // someone presses a key
    }
    void discardKeys() override { keys.clear(); }
    void beginPlainText(int row, int column) override {
        plainTextRow = row;
        plainTextColumn = column;
    }
    void switchBreakCheckingOff() override {
        breakCheckingOff = true;
        ++breakCheckingSwitches;
    }
    void restoreBreakChecking() override { breakCheckingOff = false; }
    void restore(int row, int column) override {
        restored = true;
        restoredRow = row;
        restoredColumn = column;
    }
};

// Hands a test's own terminal to code that takes ownership of one.
class BorrowedTerminal : public Terminal {
  public:
    // Keeps only a reference, so the terminal must outlive this object. When the owner destroys
    // the wrapper, the test's terminal and its records remain.
    explicit BorrowedTerminal(Terminal& terminal) : t_(terminal) {}
    ScreenSize size() override { return t_.size(); }
    bool takeRedrawRequest() override { return t_.takeRedrawRequest(); }
    void draw(std::span<const ScreenCell> cells, ScreenSize size) override { t_.draw(cells, size); }
    std::size_t drawingMemory(ScreenSize size) const override { return t_.drawingMemory(size); }
    void beep() override { t_.beep(); }
    std::optional<KeyPress> readKey() override { return t_.readKey(); }
    void waitForKey() override { t_.waitForKey(); }
    void discardKeys() override { t_.discardKeys(); }
    void beginPlainText(int row, int column) override { t_.beginPlainText(row, column); }
    void switchBreakCheckingOff() override { t_.switchBreakCheckingOff(); }
    void restoreBreakChecking() override { t_.restoreBreakChecking(); }
    void restore(int row, int column) override { t_.restore(row, column); }

  private:
    Terminal& t_;
};

}  // namespace quillfader::testing
