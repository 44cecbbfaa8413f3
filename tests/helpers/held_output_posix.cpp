#include "helpers/held_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "helpers/lock_and_state.h"
#include "helpers/started_program.h"

namespace quillfader::testing {
namespace {

// Whether the process sleeps in a write to its standard output, as /proc
// shows the call it is in: its number, then its first argument.
bool sleepsInOutput(pid_t pid) {
    std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
    std::string number, descriptor;
    call >> number >> descriptor;
    return number == std::to_string(SYS_write) && descriptor == "0x1" && processState(pid) == 'S';
}

}  // namespace

HeldOutput::HeldOutput() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    read_ = ends[0];
    write_ = ends[1];
    if (::fcntl(write_, F_SETPIPE_SZ, 4096) < 0) throw std::runtime_error("no pipe size");
}

HeldOutput::~HeldOutput() {
    started();
    ::close(read_);
}

void HeldOutput::started() {
    if (write_ >= 0) ::close(write_);
    write_ = -1;
}

bool HeldOutput::holds(pid_t child, std::chrono::milliseconds limit) const {
    bool ended = false;
    return waitUntil([&] { return (ended = processState(child) == 'Z') || sleepsInOutput(child); },
                     limit) &&
           !ended;
}

std::string HeldOutput::drain(std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    std::string out;
    char buffer[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        pollfd ready{read_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return out;
        ssize_t got = ::read(read_, buffer, sizeof buffer);
        if (got <= 0) return out;
        out.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace quillfader::testing
