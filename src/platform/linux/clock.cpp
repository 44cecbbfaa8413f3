#include <time.h>

#include "platform/clock.h"

namespace quillfader {
namespace {

// The coarse clock ticks every few milliseconds, which is plenty for pacing
// frames, and costs a fraction of the fine one; it is read on every write to
// the screen.
class PosixClock : public MonotonicClock {
  public:
    std::chrono::milliseconds now() override {
        timespec t{};
        ::clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
        return std::chrono::seconds(t.tv_sec) +
               std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::nanoseconds(t.tv_nsec));
    }
};

}  // namespace

MonotonicClock& systemClock() {
    static PosixClock clock;
    return clock;
}

}  // namespace quillfader
