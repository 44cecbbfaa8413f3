// The child with CreateProcess, detached from any console; the wait stops at
// the deadline.
#include <windows.h>

#include <filesystem>
#include <stdexcept>

#include "helpers/program_run.h"
#include "helpers/win32_child.h"

namespace quillfader::testing {
namespace {

using win32::commandLine;
using win32::Handle;
using win32::openInherited;

// The standard input: the file, or a pipe holding the input whose writing end
// this process keeps.
HANDLE openInput(const std::string& file, const RunOptions& options, Handle& writingEnd) {
    if (!options.inputStaysOpen) return openInherited(file, GENERIC_READ, OPEN_EXISTING);
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE reading = nullptr;
    if (!CreatePipe(&reading, writingEnd.receive(), &inherited, 0))
        throw std::runtime_error("no pipe");
    SetHandleInformation(writingEnd.get(), HANDLE_FLAG_INHERIT, 0);
    DWORD put = 0;
    if (!WriteFile(writingEnd.get(), options.input.data(), static_cast<DWORD>(options.input.size()),
                   &put, nullptr) ||
        put != options.input.size())
        throw std::runtime_error("the pipe took less than the input");
    return reading;
}

}  // namespace

ProgramResult runChild(const std::vector<std::string>& arguments, const TempDir& dir,
                       const RunOptions& options) {
    if (options.fileSizeLimit) throw std::logic_error("no file size limit on this system");
    std::string in = dir.write(".stdin", options.input);
    std::string out = dir.write(".stdout", "");
    ProgramResult result;
    {
        Handle writingEnd;
        Handle input(openInput(in, options, writingEnd));
        Handle output(openInherited(out, GENERIC_WRITE, CREATE_ALWAYS));
        Handle errors(openInherited("NUL", GENERIC_WRITE, OPEN_EXISTING));
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input.get();
        startup.hStdOutput = output.get();
        startup.hStdError = errors.get();
        if (options.closedStream) {
            HANDLE* streams[] = {&startup.hStdInput, &startup.hStdOutput, &startup.hStdError};
            *streams[*options.closedStream] = nullptr;  // none at all
        }
        PROCESS_INFORMATION child{};
        std::wstring line = commandLine(arguments);
        std::wstring folder = dir.path().wstring();
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr,
                            folder.c_str(), &startup, &child))
            throw std::runtime_error("cannot start " + arguments.front());
        Handle process(child.hProcess), thread(child.hThread);
        awaitOutput(dir, options.deadlineAfter);
        DWORD deadline = static_cast<DWORD>(options.deadline.count());
        if (WaitForSingleObject(process.get(), deadline) == WAIT_TIMEOUT) {
            TerminateProcess(process.get(), 1);
            WaitForSingleObject(process.get(), INFINITE);
            result.killed = true;
        }
        DWORD code = 0;
        GetExitCodeProcess(process.get(), &code);
        result.exitStatus = static_cast<int>(code);
    }
    finishRun(arguments, dir, options, result);
    return result;
}

std::string besideThisTest(const std::string& fileName) {
    std::wstring self(MAX_PATH, L'\0');
    DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    self.resize(length);
    return (std::filesystem::path(self).parent_path() / fileName).string();
}

ProgramResult runProgram(const TempDir& dir, const RunOptions& options) {
    return runChild({besideThisTest(QUILLFADER_FILE_NAME)}, dir, options);
}

}  // namespace quillfader::testing
