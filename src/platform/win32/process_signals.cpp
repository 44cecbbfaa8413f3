#include <windows.h>

#include "platform/process_signals.h"

namespace quillfader {
namespace {

// Windows has no signals to record: the break keys are console input, a
// broken pipe fails the write, and a full disk is reported by the write.
class Win32Signals : public ProcessSignals {
  public:
    int pending() override { return 0; }
    [[noreturn]] void endBy(int signal) override { ExitProcess(128 + signal); }
};

}  // namespace

ProcessSignals& systemSignals() {
    static Win32Signals signals;
    return signals;
}

}  // namespace quillfader
