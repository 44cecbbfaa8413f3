#include <windows.h>

#include "platform/clock.h"

namespace quillfader {
namespace {

class Win32Clock : public MonotonicClock {
  public:
    std::chrono::milliseconds now() override { return std::chrono::milliseconds(GetTickCount64()); }
};

}  // namespace

MonotonicClock& systemClock() {
    static Win32Clock clock;
    return clock;
}

}  // namespace quillfader
