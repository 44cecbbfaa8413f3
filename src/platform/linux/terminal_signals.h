// What the signal handlers need of the terminal, and what they tell it: to
// put it back as it was found before the process stops or dies, to take it
// again when the process is continued in the foreground, and that it is to
// be drawn whole after that or after a change of its size. Each such signal
// also wakes the waits for input, through a pipe.
#pragma once

#include <termios.h>

#include <string_view>

namespace quillfader::posix {

// Catches the change of the terminal's size, where the system lets it.
void catchTerminalSizeChanges();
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
// The read end of the pipe that every signal the run must see writes a byte
// to, for waits to include; -1 when there is none.
int signalWakeDescriptor();
// Empties that pipe, once a wait has seen it.
void drainSignalWakes();

}  // namespace quillfader::posix
