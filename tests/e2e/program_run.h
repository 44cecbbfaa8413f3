// Runs the built program the way a user would, in a folder of its own, with
// standard input from a file and standard output to a file, and without a
// controlling terminal.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "helpers/test_helpers.h"

namespace quillfader::testing {

struct ProgramResult {
    int exitStatus = -1;
    std::string output;
};

inline ProgramResult runProgram(const TempDir& dir, const std::string& input = "",
                                std::optional<rlim_t> fileSizeLimit = std::nullopt) {
    std::string in = dir.write(".stdin", input);
    std::string out = dir.file(".stdout");
    pid_t child = ::fork();
    if (child == 0) {
        ::setsid();  // no controlling terminal
        if (::chdir(dir.path().c_str()) != 0) ::_exit(120);
        int inFd = ::open(in.c_str(), O_RDONLY);
        int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int nullFd = ::open("/dev/null", O_WRONLY);
        ::dup2(inFd, 0);
        ::dup2(outFd, 1);
        ::dup2(nullFd, 2);
        if (fileSizeLimit) {
            rlimit limit{*fileSizeLimit, *fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execl(QUILLFADER_PATH, "quillfader", static_cast<char*>(nullptr));
        ::_exit(121);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ProgramResult result;
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    Bytes bytes = dir.read(".stdout");
    result.output.assign(bytes.begin(), bytes.end());
    std::filesystem::remove(in);
    std::filesystem::remove(out);
    return result;
}

}  // namespace quillfader::testing
