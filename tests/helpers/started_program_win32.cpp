// The child with CreateProcess, detached from any console. CreateProcess
// returns with the process already the program: there is no copy of the
// test, as between a fork and an exec, for a kill to end by mistake.
#include <io.h>
#include <windows.h>

#include <stdexcept>

#include "helpers/started_program.h"
#include "helpers/win32_child.h"

namespace quillfader::testing {
namespace {

using win32::Handle;
using win32::openInherited;

// The exit code kill() gives, the status a shell shows for SIGKILL; the
// program's own ends never give it.
constexpr UINT killCode = 128 + 9;

// An inheritable copy of the caller's descriptor, which stays as it was.
HANDLE inheritedCopy(int descriptor) {
    auto own = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    HANDLE copy = nullptr;
    if (own == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
        throw std::runtime_error("no handle for descriptor " + std::to_string(descriptor));
    return copy;
}

}  // namespace

int shellStatus(int status) {
    return status;
}

bool endedByKill(const ChildEnd& end) {
    return end.status == static_cast<int>(killCode);
}

StartedProgram::StartedProgram(const std::vector<std::string>& arguments, const ChildSetup& setup) {
    if (setup.input >= 0 || setup.closedStream || setup.fileSizeLimit || setup.descriptorLimit ||
        setup.addressSpaceLimit || setup.traced)
        throw std::logic_error("only a folder and a standard output on this system");
    Handle null(openInherited("NUL", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING));
    Handle output(setup.outputStream >= 0 ? inheritedCopy(setup.outputStream)
                  : setup.output.empty()
                      ? nullptr
                      : openInherited(setup.folder / setup.output, GENERIC_WRITE, CREATE_ALWAYS));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null.get();
    startup.hStdOutput = output.get() ? output.get() : null.get();
    startup.hStdError = null.get();
    PROCESS_INFORMATION child{};
    std::wstring line = win32::commandLine(arguments);
    std::wstring folder = setup.folder.wstring();
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr,
                        folder.c_str(), &startup, &child))
        throw std::runtime_error(arguments.front() + " did not start: error " +
                                 std::to_string(GetLastError()));
    CloseHandle(child.hThread);
    process_ = child.hProcess;
    pid_ = static_cast<pid_t>(child.dwProcessId);
}

StartedProgram::~StartedProgram() {
    if (!end_) {
        TerminateProcess(process_, killCode);
        WaitForSingleObject(process_, INFINITE);
    }
    CloseHandle(process_);
}

void StartedProgram::kill() const {
    // Once awaited, the end is known: a kill then would be the test's error.
    if (end_) throw std::logic_error("a kill for a child already awaited");
    TerminateProcess(process_, killCode);
}

ChildEnd StartedProgram::waitFor(std::chrono::milliseconds limit) {
    if (end_) return *end_;
    ChildEnd end;
    if (WaitForSingleObject(process_, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) {
        TerminateProcess(process_, killCode);
        WaitForSingleObject(process_, INFINITE);
        end.killed = true;
    }
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    end.status = static_cast<int>(code);
    end_ = end;
    return end;
}

}  // namespace quillfader::testing
