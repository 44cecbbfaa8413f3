// What the console's ending events tell the rest of the Windows layer: that
// one has come, and which waits of the main thread it may cut short.
#pragma once

#include <windows.h>

namespace quillfader::win32 {

// The handler the process installs, which the system calls on a thread of
// its own; it returns only for Ctrl+C, which is left to the key check.
BOOL WINAPI takeConsoleEvent(DWORD event);
// Whether an event that is to end the process has come.
bool endingEventPending();
// Signalled from the moment such an event comes, for the waits to include.
HANDLE endingEventHandle();

// Runs a read or write of a standard stream that may wait for long: an ending
// event cancels it, and it fails. The book's own transfers never run so.
void beginCancellable();
void endCancellable();
template <class Call>
auto cancelledOnEnd(Call&& call) {
    beginCancellable();
    auto result = call();
    endCancellable();
    return result;
}

}  // namespace quillfader::win32
