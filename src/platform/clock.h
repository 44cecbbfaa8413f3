// A clock that only runs forward, for pacing what is shown.
#pragma once

#include <chrono>

namespace quillfader {

class MonotonicClock {
  public:
    virtual ~MonotonicClock() = default;
    virtual std::chrono::milliseconds now() = 0;
};

MonotonicClock& systemClock();

}  // namespace quillfader
