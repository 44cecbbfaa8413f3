// The console event handler as the system calls it, on a thread of its own:
// Ctrl+C is passed on untouched and Ctrl+Break dropped; closing the console
// is recorded for the safe points and cuts short a read of standard input
// that waits, and the process then ends as the system's own handler would
// end it.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "platform/process_signals.h"
#include "platform/standard_streams.h"
#include "platform/win32/console_events.h"

namespace quillfader {
namespace {

TEST(Win32ConsoleEvents, CtrlCAndCtrlBreakEndNothing) {
    ProcessSignals& signals = systemSignals();
    for (auto [event, passedOn] : {std::pair{CTRL_C_EVENT, TRUE}, {CTRL_BREAK_EVENT, FALSE}}) {
        BOOL handled = passedOn;
        std::thread([&, event = event] { handled = win32::takeConsoleEvent(event); }).join();
        EXPECT_EQ(handled, !passedOn) << event;
        EXPECT_EQ(signals.pending(), 0) << event;
        EXPECT_EQ(WaitForSingleObject(win32::endingEventHandle(), 0), WAIT_TIMEOUT) << event;
    }
}

// In a child of its own: the event leaves the process ending.
void closeDuringARead() {
    std::thread([] {
        Sleep(10000);  // the read was never cut short
        ExitProcess(5);
    }).detach();
    ProcessSignals& signals = systemSignals();
    SECURITY_ATTRIBUTES plain{sizeof plain, nullptr, FALSE};
    HANDLE reading = nullptr, writing = nullptr;
    if (!CreatePipe(&reading, &writing, &plain, 0)) ExitProcess(2);
    SetStdHandle(STD_INPUT_HANDLE, reading);  // never written, never closed
    std::thread([] { win32::takeConsoleEvent(CTRL_CLOSE_EVENT); }).detach();
    if (systemStreams().readByte()) ExitProcess(3);
    if (!win32::endingEventPending() ||
        WaitForSingleObject(win32::endingEventHandle(), 0) != WAIT_OBJECT_0)
        ExitProcess(4);
    signals.endBy(signals.pending());
}

TEST(Win32ConsoleEvents, ClosingTheConsoleCutsAWaitingReadShortAndEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(closeDuringARead(),
                testing::ExitedWithCode(static_cast<int>(STATUS_CONTROL_C_EXIT)), "");
}

}  // namespace
}  // namespace quillfader
