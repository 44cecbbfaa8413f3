// The child with fork and exec; its end is awaited by polling, so the wait
// can stop at the deadline.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <thread>

#include "helpers/program_run.h"

namespace quillfader::testing {
namespace {

// The status as a shell shows it, once the child has ended.
int shellStatus(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

[[noreturn]] void becomeChild(const std::vector<std::string>& arguments, const TempDir& dir,
                              int input, const std::string& out, const RunOptions& options) {
    ::setsid();  // no controlling terminal
    if (::chdir(dir.path().c_str()) != 0) ::_exit(120);
    int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int nullFd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(input, 0);
    ::dup2(outFd, 1);
    ::dup2(nullFd, 2);
    if (options.closedStream) ::close(*options.closedStream);
    if (options.fileSizeLimit) {
        rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(121);
}

}  // namespace

ProgramResult runChild(const std::vector<std::string>& arguments, const TempDir& dir,
                       const RunOptions& options) {
    std::string in = dir.write(".stdin", options.input);
    std::string out = dir.write(".stdout", "");
    int pipeEnds[2] = {-1, -1};
    int input = -1;
    if (options.inputStaysOpen) {
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        if (::write(pipeEnds[1], options.input.data(), options.input.size()) !=
            static_cast<ssize_t>(options.input.size()))
            throw std::runtime_error("the pipe took less than the input");
        input = pipeEnds[0];
    } else {
        input = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
    }

    pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("no fork");
    if (child == 0) becomeChild(arguments, dir, input, out, options);
    ::close(input);

    ProgramResult result;
    auto deadline = std::chrono::steady_clock::now() + options.deadline;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            result.killed = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);
    result.exitStatus = shellStatus(status);
    finishRun(arguments, dir, options, result);
    return result;
}

ProgramResult runProgram(const TempDir& dir, const RunOptions& options) {
    return runChild({QUILLFADER_PATH}, dir, options);
}

}  // namespace quillfader::testing
