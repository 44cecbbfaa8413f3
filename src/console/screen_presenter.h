// Shows the screen model on a terminal at a frame rate: the model may change
// at any pace, the terminal is drawn at most about 30 times a second, and
// what is held back goes out when asked for, so that the last frame is
// always shown. A terminal smaller than the model shows a window of it that
// starts at column 1 and always holds the cursor's row.
#pragma once

#include <chrono>
#include <span>
#include <vector>

#include "console/screen_terminal.h"
#include "platform/clock.h"

namespace quillfader {

// The model as it stands: its cells, row after row, and the cursor's row.
struct ScreenImage {
    std::span<const ScreenCell> cells;
    ScreenSize size;
    int cursorRow = 1;
};

class ScreenPresenter {
  public:
    // `terminal` may be null: then nothing is drawn.
    ScreenPresenter(Terminal* terminal, MonotonicClock& clock)
        : terminal_(terminal), clock_(clock) {}

    // The size the model takes: the terminal's, unless that is smaller than
    // any PC text screen (25 rows, 40 columns), where it is 80x25, and at
    // most 1000 rows by 1000 columns.
    ScreenSize open();
    // The most memory that drawing a frame of a model of this size takes:
    // the window of it and what the terminal takes.
    std::size_t drawingMemory(ScreenSize model) const;
    // The model has changed: drawn now if no frame has been drawn yet or the
    // frame interval has passed since the last one; otherwise it is drawn at
    // the next change after the interval, or at presentNow.
    void changed(const ScreenImage& image);
    // Draws the model if it has changed since the last frame, or whole if
    // the terminal has asked for it.
    void presentNow(const ScreenImage& image);
    // The last frame goes out; then plain text takes the terminal from this
    // place of the model, and nothing is drawn any more.
    void beginPlainText(const ScreenImage& image, int row, int column);
    // The last frame goes out; then the terminal is given back with the
    // cursor at this place of the model.
    void restore(const ScreenImage& image, int row, int column);

  private:
    // The first row of the window that holds the cursor's row, moved as
    // little as it takes.
    int topFor(const ScreenImage& image) const;
    ScreenSize windowSize(ScreenSize model) const;
    void draw(const ScreenImage& image, std::chrono::milliseconds now);
    int windowColumn(const ScreenImage& image, int column) const;

    Terminal* terminal_;
    MonotonicClock& clock_;
    ScreenSize terminalSize_;
    int top_ = 1;
    bool pending_ = false;
    bool drawn_ = false;
    bool plainText_ = false;
    std::chrono::milliseconds lastFrame_{};
    std::vector<ScreenCell> window_;
};

}  // namespace quillfader
