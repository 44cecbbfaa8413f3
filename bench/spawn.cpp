#include "bench/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace quillfader::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Long enough for a gigabyte under the sanitizers; a run that waits for a key
// would wait for ever.
constexpr auto terminalTimeLimit = std::chrono::minutes(10);

std::runtime_error failure(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

int openOrThrow(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) throw failure("cannot open " + path);
    return fd;
}

// The child's standard streams: stdin, stdout, stderr.
struct Streams {
    int in, out, err;
};

// Between fork and exec: async-signal-safe calls only.
[[noreturn]] void becomeProgram(const Launch& launch, char* const* argv, Streams streams,
                                bool terminal) {
    ::setsid();
    if (terminal && ::ioctl(streams.in, TIOCSCTTY, 0) != 0) ::_exit(126);
    if (::dup2(streams.in, 0) < 0 || ::dup2(streams.out, 1) < 0 || ::dup2(streams.err, 2) < 0)
        ::_exit(126);
    if (::chdir(launch.folder.c_str()) != 0) ::_exit(126);
    ::execv(argv[0], argv);
    ::_exit(127);
}

// Reads what the terminal's master end receives until the last slave end is
// closed, that is until the program has ended.
void drain(int master, pid_t child, Clock::time_point deadline) {
    char sink[1 << 16];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            throw std::runtime_error("the run on the terminal did not end (waiting for a key?)");
        }
        pollfd p{master, POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready <= 0) continue;
        ssize_t got = ::read(master, sink, sizeof sink);
        if (got > 0 || (got < 0 && (errno == EINTR || errno == EAGAIN))) continue;
        return;  // EIO: no slave end is open any more
    }
}

void readKernelCounts(pid_t child, Measured& m) {
    std::ifstream io("/proc/" + std::to_string(child) + "/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "syscr:") m.readCalls = value;
        if (key == "syscw:") m.writeCalls = value;
        if (key == "rchar:") m.bytesRead = value;
    }
}

}  // namespace

Measured spawnMeasured(const Launch& launch) {
    std::vector<char*> argv;
    for (const auto& word : launch.command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    bool terminal = launch.output == Output::Terminal;
    int master = -1, slave = -1, nullFd = -1, outFd = -1;
    Streams streams{};
    if (terminal) {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0)
            throw failure("cannot open a pseudo-terminal");
        ::fcntl(master, F_SETFD, FD_CLOEXEC);
        ::fcntl(slave, F_SETFD, FD_CLOEXEC);
        streams = {slave, slave, slave};
    } else {
        nullFd = openOrThrow("/dev/null", O_RDWR);
        outFd = openOrThrow(launch.outputFile, O_WRONLY | O_CREAT | O_TRUNC);
        streams = {nullFd, outFd, nullFd};
    }

    auto start = Clock::now();
    pid_t child = ::fork();
    if (child == 0) becomeProgram(launch, argv.data(), streams, terminal);
    for (int fd : {slave, nullFd, outFd})
        if (fd >= 0) ::close(fd);
    if (child < 0) {
        if (master >= 0) ::close(master);
        throw failure("cannot start " + launch.command.front());
    }
    if (terminal) {
        try {
            drain(master, child, start + terminalTimeLimit);
        } catch (...) {
            ::close(master);
            throw;
        }
        ::close(master);
    }

    // Ended but not yet reaped, so that its counts can still be read.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) != 0)
        if (errno != EINTR) throw failure("cannot wait for " + launch.command.front());
    Measured m;
    m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    readKernelCounts(child, m);

    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0)
        if (errno != EINTR) throw failure("cannot reap " + launch.command.front());
    m.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    m.peakKib = usage.ru_maxrss;
    return m;
}

}  // namespace quillfader::bench
