// A clock that moves only when a test moves it.
#pragma once

#include "platform/clock.h"

namespace quillfader::testing {

class FakeClock : public MonotonicClock {
  public:
    std::chrono::milliseconds time{1000};
    std::chrono::milliseconds now() override { return time; }
};

}  // namespace quillfader::testing
