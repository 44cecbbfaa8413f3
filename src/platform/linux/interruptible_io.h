// The calls on the terminal and the standard streams that may wait for
// long: each gives way once a signal is to end the process, and a wait for
// input ends at any signal the run must see. The book's own transfers never
// go through them.
#pragma once

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/linux/terminal_signals.h"

namespace quillfader::posix {

// Repeats a call that a signal interrupts, unless the signal is to end the
// process: then the call's wait gives way.
template <class Call>
auto retryUnlessEnding(Call&& call) {
    for (;;) {
        auto result = call();
        if (result != -1 || errno != EINTR || terminatingSignalPending()) return result;
    }
}
// Writes every byte unless the descriptor refuses, or a write waits while a
// signal is to end the process: the rest is dropped then. Returns how many
// were written (errno then holds the refusal, or 0 when the descriptor took
// no more).
std::size_t writeUnlessEnding(int fd, std::string_view bytes);
// How a wait for input ended.
enum class WaitEnd {
    Input,         // the descriptor has input, or its end
    TimeOrSignal,  // the time passed, or a signal came
    Failed,        // the system refused the wait (errno tells why)
};
// Sleeps until the descriptor has input, the time (forever when none) has
// passed or a signal has come since the last such wait, even one that came
// before this wait began.
WaitEnd waitForInputOrSignal(int fd, std::optional<std::chrono::milliseconds> timeout = {});

}  // namespace quillfader::posix
