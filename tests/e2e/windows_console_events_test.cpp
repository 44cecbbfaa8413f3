// Ctrl+Break sent to the Windows program's own process group on the console
// it shares with the test interrupts nothing: the key wait goes on until a
// key comes. Where the console cannot send the event (Wine), the handler's
// own test in win32_console_events_test.cpp stands in.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "helpers/test_helpers.h"

namespace quillfader {
namespace {

using Clock = std::chrono::steady_clock;

HANDLE inherited(HANDLE handle) {
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return handle;
}

std::wstring programPath() {
    std::wstring self(MAX_PATH, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    return (std::filesystem::path(self).parent_path() / QUILLFADER_FILE_NAME).wstring();
}

TEST(ProgramConsoleEvents, CtrlBreakLeavesTheWaitForAKey) {
    // The event reaches only processes on the sender's console.
    if (!GetConsoleWindow() && !AllocConsole() && GetLastError() != ERROR_ACCESS_DENIED)
        GTEST_SKIP() << "no console to share";
    testing::TempDir dir;
    dir.write("!!!!!!!!.!!C", "[Quillfader]\r\n");  // equal names: the error screen
    dir.write(".stdout", "");
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE reading = nullptr, writing = nullptr;
    ASSERT_TRUE(CreatePipe(&reading, &writing, &inherit, 0));
    SetHandleInformation(writing, HANDLE_FLAG_INHERIT, 0);  // stays open, never written
    HANDLE output = CreateFileW((dir.path() / ".stdout").c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(output, INVALID_HANDLE_VALUE);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = reading;
    startup.hStdOutput = output;
    startup.hStdError = inherited(output);
    PROCESS_INFORMATION child{};
    std::wstring line = L"\"" + programPath() + L"\"";
    std::wstring folder = dir.path().wstring();
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                               CREATE_NEW_PROCESS_GROUP, nullptr, folder.c_str(), &startup,
                               &child));
    CloseHandle(reading);
    CloseHandle(output);

    // Running its handler by now: the screen is out and it waits for a key.
    auto until = Clock::now() + std::chrono::seconds(30);
    bool waiting = false;
    while (!waiting && Clock::now() < until &&
           WaitForSingleObject(child.hProcess, 0) == WAIT_TIMEOUT) {
        testing::Bytes out = dir.read(".stdout");
        waiting =
            std::string(out.begin(), out.end()).find("Press any key to EXIT.") != std::string::npos;
        if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    BOOL delivered = GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, child.dwProcessId);
    DWORD why = GetLastError();
    // What must not happen: the event ending the wait.
    bool stillWaiting = WaitForSingleObject(child.hProcess, 500) == WAIT_TIMEOUT;
    DWORD put = 0;
    WriteFile(writing, "k", 1, &put, nullptr);
    bool ended = WaitForSingleObject(child.hProcess, 30000) == WAIT_OBJECT_0;
    if (!ended) {
        TerminateProcess(child.hProcess, 1);
        WaitForSingleObject(child.hProcess, INFINITE);
    }
    DWORD code = 1;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    CloseHandle(writing);
    ASSERT_TRUE(waiting) << "the program never showed its error screen";
    // Wine's consoles take no event for another process group.
    if (!delivered) GTEST_SKIP() << "the console did not take the event: error " << why;
    EXPECT_TRUE(stillWaiting) << "Ctrl+Break ended the key wait";
    EXPECT_TRUE(ended) << "the key did not end the wait";
    EXPECT_EQ(code, 0u);
}

}  // namespace
}  // namespace quillfader
