#include "console/screens.h"

namespace quillfader {

namespace {
constexpr int grey = 7;
constexpr int blinkingGrey = 23;
constexpr int blinkingRed = 28;
}  // namespace

void showTitleScreen(ConsoleScreen& screen) {
    screen.clearScreen();
    screen.moveCursor(3, 27);
    screen.writeText("Shareware Quillfader - V1.3", true);
    screen.setColour(blinkingGrey);
    screen.moveCursor(12, 1);
    screen.writeText("Working.....", true);
    screen.setColour(grey);
}

void showProgressLines(ConsoleScreen& screen, std::int32_t first, std::int32_t last,
                       const Text& taggedObjs) {
    screen.writeCountLines(12, 13, first, last, " / ", taggedObjs);
}

void showErrorScreen(ConsoleScreen& screen, KeySource& keys, const Text& errorText) {
    screen.moveCursor(12, 1);
    screen.setColour(blinkingRed);
    screen.writeText("ERROR:                 ", false);
    screen.moveCursor(13, 1);
    screen.setColour(grey);
    screen.writeText(errorText, false);
    screen.moveCursor(23, 29);
    screen.writeText("Press any key to EXIT.", true);
    // Keys pressed earlier in the run are still waiting and end this at once.
    waitForAnyKey(screen, keys);
}

void waitForAnyKey(ConsoleScreen& screen, KeySource& keys) {
    for (;;) {
        screen.flush();
        if (!keys.poll().empty()) return;
        screen.flush();
        keys.wait();
    }
}

}  // namespace quillfader
