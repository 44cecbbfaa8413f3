#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

#include "platform/linux/system_call.h"
#include "platform/standard_descriptors.h"

namespace quillfader {

bool ensureStandardStreams() {
    // In order: each open takes the lowest free descriptor, the one missing.
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (posix::retryOnInterrupt([&] {
                return ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
            }) != fd)
            return false;
    }
    return true;
}

// The run's wake pipe, and its terminal when there is one it can take; none
// that cannot be had, as the run then goes without or does not start.
struct RunsOwnDescriptors::Held {
    posix::FileDescriptor wakeRead, wakeWrite, terminal;
};

RunsOwnDescriptors::RunsOwnDescriptors() : held_(std::make_unique<Held>()) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        held_->wakeRead = posix::FileDescriptor(ends[0]);
        held_->wakeWrite = posix::FileDescriptor(ends[1]);
    }
    posix::FileDescriptor terminal(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    termios mode{};
    if (terminal && ::tcgetattr(terminal.get(), &mode) == 0) held_->terminal = std::move(terminal);
}

RunsOwnDescriptors::~RunsOwnDescriptors() = default;

}  // namespace quillfader
