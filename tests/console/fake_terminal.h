// A terminal for tests: what is drawn and beeped is recorded; keys come from
// a queue.
#pragma once

#include <deque>
#include <vector>

#include "console/terminal.h"

namespace quillfader::testing {

class FakeTerminal : public Terminal {
  public:
    ScreenSize screenSize;
    std::vector<ScreenCell> shown;
    std::vector<ScreenCell> shownAtLastWait;
    int draws = 0;
    int beeps = 0;
    int waits = 0;
    std::deque<KeyPress> keys;
    bool restored = false;
    bool breakCheckingOff = false;
    int breakCheckingSwitches = 0;

    ScreenSize size() override { return screenSize; }
    void draw(std::span<const ScreenCell> cells, ScreenSize) override {
        shown.assign(cells.begin(), cells.end());
        ++draws;
    }
    void beep() override { ++beeps; }
    std::optional<KeyPress> readKey() override {
        if (keys.empty()) return std::nullopt;
        KeyPress key = keys.front();
        keys.pop_front();
        return key;
    }
    void waitForKey() override {
        ++waits;
        shownAtLastWait = shown;
        if (keys.empty()) keys.push_back({'k', 0});  // someone presses a key
    }
    void discardKeys() override { keys.clear(); }
    void beginPlainText(int, int) override {}
    void switchBreakCheckingOff() override {
        breakCheckingOff = true;
        ++breakCheckingSwitches;
    }
    void restoreBreakChecking() override { breakCheckingOff = false; }
    void restore(int, int) override { restored = true; }
};

// Hands a test's own terminal to code that takes ownership of one.
class BorrowedTerminal : public Terminal {
  public:
    explicit BorrowedTerminal(Terminal& terminal) : t_(terminal) {}
    ScreenSize size() override { return t_.size(); }
    void draw(std::span<const ScreenCell> cells, ScreenSize size) override { t_.draw(cells, size); }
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
