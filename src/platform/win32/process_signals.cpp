// The console's ending events are this system's signals: the console window
// closed, the user logging off and the system shutting down. Each is
// recorded and left to the run's safe points, as a signal is on POSIX. The handler runs on a thread
// of its own and never returns, since the system ends the process once it does: it cancels the main
// thread's waits on the standard streams until the run has put the console back and ended the
// process itself. Ctrl+C is a key; Ctrl+Break interrupts nothing, so the run goes on to its end. A
// broken pipe fails the write, and a full disk is reported by the write.
#include <windows.h>

#include "platform/process_signals.h"
#include "platform/win32/console_events.h"

namespace quillfader {
namespace {

// The signal number of the C runtime, for the events.
constexpr LONG terminate = 15;
// How often the main thread's wait is cancelled until the process has ended.
constexpr DWORD cancelEvery = 10;

struct Ending {
    volatile LONG signal = 0;
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE mainThread = nullptr;
    CRITICAL_SECTION guard;
    bool cancellable = false;  // the main thread is in a call that may be cut short
    bool handles = false;      // the event and the main thread's handle are there

    Ending() {
        InitializeCriticalSection(&guard);
        handles = event != nullptr &&
                  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(),
                                  &mainThread, 0, FALSE, DUPLICATE_SAME_ACCESS) != 0;
    }
};

// Made on the main thread, before the handler is installed.
Ending& ending() {
    static Ending state;
    return state;
}

}  // namespace

namespace win32 {

BOOL WINAPI takeConsoleEvent(DWORD event) {
    if (event == CTRL_C_EVENT) return FALSE;
    if (event == CTRL_BREAK_EVENT) return TRUE;
    Ending& state = ending();
    InterlockedCompareExchange(&state.signal, terminate, 0);
    SetEvent(state.event);
    for (;;) {
        // Under the guard the main thread cannot have left the call for
        // another, such as a write of the book.
        EnterCriticalSection(&state.guard);
        if (state.cancellable) CancelSynchronousIo(state.mainThread);
        LeaveCriticalSection(&state.guard);
        Sleep(cancelEvery);
    }
}

}  // namespace win32

namespace {

class Win32Signals : public ProcessSignals {
  public:
    Win32Signals() {
        if (!ending().handles)
            setUp_ = SignalSetUp::NoDescriptor;
        else if (SetConsoleCtrlHandler(win32::takeConsoleEvent, TRUE) == 0)
            setUp_ = SignalSetUp::Refused;
    }
    SignalSetUp setUp() override { return setUp_; }
    int pending() override { return static_cast<int>(ending().signal); }
    // As the system's own handler ends a process on these events.
    [[noreturn]] void endBy(int) override { ExitProcess(STATUS_CONTROL_C_EXIT); }

  private:
    SignalSetUp setUp_ = SignalSetUp::Done;
};

}  // namespace

namespace win32 {

bool endingEventPending() {
    return ending().signal != 0;
}

HANDLE endingEventHandle() {
    return ending().event;
}

void beginCancellable() {
    Ending& state = ending();
    EnterCriticalSection(&state.guard);
    state.cancellable = true;
    LeaveCriticalSection(&state.guard);
}

void endCancellable() {
    Ending& state = ending();
    EnterCriticalSection(&state.guard);
    state.cancellable = false;
    LeaveCriticalSection(&state.guard);
}

}  // namespace win32

ProcessSignals& systemSignals() {
    static Win32Signals signals;
    return signals;
}

}  // namespace quillfader
