// Shows the screen model on a terminal at a frame rate: the model may change
// at any pace, the terminal is drawn at most about 30 times a second, and
// what is held back goes out when asked for, so that the last frame is
// always shown.
#pragma once

#include <chrono>
#include <span>

#include "console/terminal.h"
#include "platform/clock.h"

namespace quillfader {

class ScreenPresenter {
  public:
    // `terminal` may be null: then nothing is drawn.
    ScreenPresenter(Terminal* terminal, MonotonicClock& clock)
        : terminal_(terminal), clock_(clock) {}

    // The model has changed: drawn now when a frame is due, else later.
    void changed(std::span<const ScreenCell> cells, ScreenSize size);
    // Draws the model if it has changed since the last frame.
    void presentNow(std::span<const ScreenCell> cells, ScreenSize size);

  private:
    void draw(std::span<const ScreenCell> cells, ScreenSize size, std::chrono::milliseconds now);

    Terminal* terminal_;
    MonotonicClock& clock_;
    bool pending_ = false;
    bool drawn_ = false;
    std::chrono::milliseconds lastFrame_{};
};

}  // namespace quillfader
