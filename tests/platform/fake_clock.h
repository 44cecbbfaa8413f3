// A clock that moves only when a test moves it.
#pragma once

#include "platform/clock.h"

namespace quillfader::testing {

class FakeClock : public MonotonicClock {
  public:
    std::chrono::milliseconds time{1000};
    std::chrono::milliseconds step{0};  // how far each reading moves it on
    std::chrono::milliseconds now() override {
        const auto read = time;
        time += step;
        return read;
    }
};

}  // namespace quillfader::testing
