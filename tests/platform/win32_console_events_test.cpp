// The console event handler as the system calls it, on a thread of its own:
// Ctrl+C is passed on untouched; Ctrl+Break is recorded for the safe points
// and cuts short a read of standard input that waits, and the process then
// ends as the system's own handler would end it.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "platform/process_signals.h"
#include "platform/standard_streams.h"
#include "platform/win32/console_events.h"

namespace quillfader {
namespace {

TEST(Win32ConsoleEvents, CtrlCIsLeftToTheKeys) {
    ProcessSignals& signals = systemSignals();
    BOOL handled = TRUE;
    std::thread([&] { handled = win32::takeConsoleEvent(CTRL_C_EVENT); }).join();
    EXPECT_FALSE(handled);
    EXPECT_EQ(signals.pending(), 0);
    EXPECT_EQ(WaitForSingleObject(win32::endingEventHandle(), 0), WAIT_TIMEOUT);
}

// In a child of its own: the event leaves the process ending.
void breakDuringARead() {
    std::thread([] {
        Sleep(10000);  // the read was never cut short
        ExitProcess(5);
    }).detach();
    ProcessSignals& signals = systemSignals();
    SECURITY_ATTRIBUTES plain{sizeof plain, nullptr, FALSE};
    HANDLE reading = nullptr, writing = nullptr;
    if (!CreatePipe(&reading, &writing, &plain, 0)) ExitProcess(2);
    SetStdHandle(STD_INPUT_HANDLE, reading);  // never written, never closed
    std::thread([] { win32::takeConsoleEvent(CTRL_BREAK_EVENT); }).detach();
    if (systemStreams().readByte()) ExitProcess(3);
    if (!win32::endingEventPending() ||
        WaitForSingleObject(win32::endingEventHandle(), 0) != WAIT_OBJECT_0)
        ExitProcess(4);
    signals.endBy(signals.pending());
}

TEST(Win32ConsoleEvents, CtrlBreakCutsAWaitingReadShortAndEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(breakDuringARead(),
                testing::ExitedWithCode(static_cast<int>(STATUS_CONTROL_C_EXIT)), "");
}

}  // namespace
}  // namespace quillfader
