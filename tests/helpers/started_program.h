// A program started as a child that is known to have exec'd when the start
// returns: a signal or a key sent after that reaches the program itself, and
// never the test's own copy before the exec. On Windows, where CreateProcess
// makes no such copy, the child has only its folder and standard output.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quillfader::testing {

// Where the child runs and what its standard streams are.
struct ChildSetup {
    std::filesystem::path folder;  // its current directory
    int input = -1;                // its standard input (POSIX only); the null device when -1
    // Its standard output, a file of the folder made empty before the fork,
    // so that what the test reads is this run's; the null device when empty.
    std::string output{};
    int outputStream = -1;  // or this descriptor (C runtime's on Windows), which stays the caller's
    // The rest POSIX only.
    std::optional<int> closedStream{};             // started without this stream
    std::optional<std::uint64_t> fileSizeLimit{};  // in bytes
    // RLIMIT_NOFILE, with no descriptor beyond the standard streams handed on.
    std::optional<std::uint64_t> descriptorLimit{};
    std::optional<std::uint64_t> addressSpaceLimit{};  // in bytes
    bool traced = false;  // held at its exec for the test to trace (stop_after_read.h)
};

// How the child ended.
struct ChildEnd {
    int status = 0;       // as waitpid gives it; on Windows the exit code
    bool killed = false;  // it outlived its deadline and was killed
};

class StartedProgram {
  public:
    // Forks and execs the arguments (the first one the program's path) in a
    // session of their own, without a terminal; returns once the exec has
    // happened, and throws when the child could not get there.
    StartedProgram(const std::vector<std::string>& arguments, const ChildSetup& setup);
    // A child still running is killed; none is left behind.
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    pid_t pid() const { return pid_; }
#ifndef _WIN32
    void signal(int number) const;
#endif
    // Ends the child where it is, beyond the reach of any handler: SIGKILL,
    // or TerminateProcess on Windows.
    void kill() const;
    // The end, awaited until the time limit; a child still running then is
    // killed as kill() does.
    ChildEnd waitFor(std::chrono::milliseconds limit);

  private:
    pid_t pid_ = -1;
#ifdef _WIN32
    void* process_ = nullptr;  // its handle
#endif
    std::optional<ChildEnd> end_;
};

// Whether kill() ended the child, rather than its own exit.
bool endedByKill(const ChildEnd& end);

// Polls every 100 microseconds until the condition holds; false when the
// time ran out first.
template <class Condition>
bool waitUntil(Condition&& condition, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

// The status as a shell shows it: 128 + the signal's number when a signal
// ended the child; on Windows the exit code, 137 after kill().
int shellStatus(int status);

}  // namespace quillfader::testing
