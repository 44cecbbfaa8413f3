// The exec gate is a close-on-exec pipe: the exec closes the child's end, so
// its end of file tells the parent that the exec happened; a child that
// fails before then writes where and why instead.
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "helpers/started_program.h"

namespace quillfader::testing {
namespace {

// Where the child stopped short of the exec, and the error number.
struct ChildFault {
    int step;
    int error;
};

const char* const steps[] = {"chdir", "dup2", "setrlimit", "exec", "ptrace"};

[[noreturn]] void failInChild(int gate, int step) {
    ChildFault fault{step, errno};
    [[maybe_unused]] auto ignored = ::write(gate, &fault, sizeof fault);
    ::_exit(127);
}

// Opens a descriptor for the child, not inherited by anything else it starts.
int openForChild(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    return fd;
}

}  // namespace

int shellStatus(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool endedByKill(const ChildEnd& end) {
    return WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGKILL;
}

StartedProgram::StartedProgram(const std::vector<std::string>& arguments, const ChildSetup& setup) {
    // Everything the child needs is made here: between fork and exec it
    // only moves descriptors.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const std::string folder = setup.folder.string();
    int null = openForChild("/dev/null", O_RDWR);
    int out = setup.outputStream >= 0 ? setup.outputStream
              : setup.output.empty()  ? null
                                      : openForChild((setup.folder / setup.output).string(),
                                                     O_WRONLY | O_CREAT | O_TRUNC);
    int gate[2];
    if (::pipe2(gate, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");

    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(gate[0]);
        ::setsid();  // no controlling terminal
        if (::chdir(folder.c_str()) != 0) failInChild(gate[1], 0);
        if (::dup2(setup.input >= 0 ? setup.input : null, 0) < 0 || ::dup2(out, 1) < 0 ||
            ::dup2(null, 2) < 0)
            failInChild(gate[1], 1);
        if (setup.closedStream) ::close(*setup.closedStream);
        if (setup.fileSizeLimit) {
            rlimit limit{*setup.fileSizeLimit, *setup.fileSizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) failInChild(gate[1], 2);
        }
        if (setup.descriptorLimit) {
            // Counted from the standard streams: what the test process holds
            // open besides them goes at the exec.
            for (int fd = 3; fd < 4096; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            rlimit limit{*setup.descriptorLimit, *setup.descriptorLimit};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) failInChild(gate[1], 2);
        }
        if (setup.addressSpaceLimit) {
            rlimit limit{*setup.addressSpaceLimit, *setup.addressSpaceLimit};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) failInChild(gate[1], 2);
        }
        if (setup.traced && ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            failInChild(gate[1], 4);
        ::execv(argv[0], argv.data());
        failInChild(gate[1], 3);
    }
    int forkError = errno;
    ::close(gate[1]);
    if (out != null && out != setup.outputStream) ::close(out);
    ::close(null);
    if (pid_ < 0) {
        ::close(gate[0]);
        throw std::runtime_error(std::string("no fork: ") + std::strerror(forkError));
    }
    ChildFault fault{};
    ssize_t got;
    do got = ::read(gate[0], &fault, sizeof fault);
    while (got < 0 && errno == EINTR);
    ::close(gate[0]);
    if (got != 0) {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        end_ = ChildEnd{status, false};
        throw std::runtime_error(arguments.front() + " did not start: " +
                                 (got == sizeof fault ? std::string(steps[fault.step]) + ": " +
                                                            std::strerror(fault.error)
                                                      : std::string("no word from the child")));
    }
}

StartedProgram::~StartedProgram() {
    if (pid_ > 0 && !end_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

void StartedProgram::signal(int number) const {
    // Once reaped, the number may be another process's.
    if (end_) throw std::logic_error("a signal for a child already awaited");
    ::kill(pid_, number);
}

void StartedProgram::kill() const {
    signal(SIGKILL);
}

ChildEnd StartedProgram::waitFor(std::chrono::milliseconds limit) {
    if (end_) return *end_;
    auto deadline = std::chrono::steady_clock::now() + limit;
    ChildEnd end;
    // Short steps at first: most children here end within milliseconds.
    auto step = std::chrono::microseconds(500);
    for (;;) {
        pid_t got = ::waitpid(pid_, &end.status, WNOHANG);
        if (got == pid_) break;
        if (got < 0 && errno != EINTR)
            throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &end.status, 0);
            end.killed = true;
            break;
        }
        std::this_thread::sleep_for(step);
        step = std::min(step * 2, std::chrono::microseconds(10000));
    }
    end_ = end;
    return end;
}

}  // namespace quillfader::testing
