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
RunsOwnDescriptors::RunsOwnDescriptors() {
    if (::pipe2(held_, O_CLOEXEC | O_NONBLOCK) != 0) held_[0] = held_[1] = -1;
    int terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios mode{};
    if (terminal >= 0 && ::tcgetattr(terminal, &mode) != 0) {
        ::close(terminal);
        terminal = -1;
    }
    held_[2] = terminal;
}

RunsOwnDescriptors::~RunsOwnDescriptors() {
    for (int fd : held_)
        if (fd >= 0) ::close(fd);
}

}  // namespace quillfader
