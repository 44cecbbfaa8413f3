// Signals as a test sends them: `arriving` tells which has come by now.
#pragma once

#include <functional>

#include "platform/process_signals.h"

namespace quillfader::testing {

// What the fake's end by a signal throws, in place of ending the process.
struct EndedBySignal {
    int signal;
};

class FakeSignals : public ProcessSignals {
  public:
    std::function<int()> arriving;  // 0 while none has come
    SignalSetUp setUpResult = SignalSetUp::Done;

    SignalSetUp setUp() override { return setUpResult; }
    int pending() override { return arriving ? arriving() : 0; }
    [[noreturn]] void endBy(int signal) override { throw EndedBySignal{signal}; }
};

}  // namespace quillfader::testing
