// What the signal handlers need of the terminal, and what they tell it: to
// put it back as it was found before the process stops or dies, to take it
// again when the process is continued in the foreground, and that it is to
// be drawn whole after that or after a change of its size. Each such signal
// also wakes the waits for input. Output and the terminal's mode give way to
// a signal that is to end the process.
#pragma once

#include <termios.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

namespace quillfader::posix {

// The terminal's descriptor, the mode found at start and the mode it runs
// in; given again whenever the mode changes.
void handTerminalToSignals(int fd, const termios& modeAtStart, const termios& modeInUse);
// What undoes the drawing's changes on the terminal, before its mode is put
// back.
void setTerminalRestoreBytes(std::string_view bytes);
// The terminal is closed: the handlers leave it alone.
void takeTerminalFromSignals();
// True once after the terminal changed its size or was taken again after a
// stop.
bool takeTerminalRedrawRequest();

// Whether a signal that is to end the process has come, for calls that wait.
bool terminatingSignalPending();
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
// Sleeps until the descriptor has input, the time (forever when none) has
// passed or a signal has come since the last such wait, even one that came
// before this wait began; true when there is input.
bool waitForInputOrSignal(int fd, std::optional<std::chrono::milliseconds> timeout = {});

}  // namespace quillfader::posix
