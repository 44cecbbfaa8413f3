// What the signal handlers need of the terminal, and what they tell it: to
// put it back as it was found before the process stops or dies, to take it
// again when the process is continued in the foreground, and that it is to
// be drawn whole after that or after a change of its size. Each such signal
// also wakes the waits for input.
#pragma once

#include <termios.h>

#include <chrono>
#include <optional>
#include <string_view>

namespace quillfader::posix {

// The terminal's descriptor, the mode found at start and the mode it runs
// in; given again whenever the mode changes.
void handTerminalToSignals(int fd, const termios& found, const termios& taken);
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
// Sleeps until the descriptor has input, the time (forever when none) has
// passed or a signal has come since the last such wait, even one that came
// before this wait began; true when there is input.
bool waitForInputOrSignal(int fd, std::optional<std::chrono::milliseconds> timeout = {});

}  // namespace quillfader::posix
