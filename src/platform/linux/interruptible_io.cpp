/*
 * Writes resume after partial transfers, and input is polled beside the pipe that signal handlers
 * write to, so a signal arriving before the poll still ends it.
 */
#include "platform/linux/interruptible_io.h"

#include <poll.h>
#include <unistd.h>

namespace quillfader::posix {

std::size_t writeUnlessEnding(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t put = retryUnlessEnding(
            [&] { return ::write(fd, bytes.data() + done, bytes.size() - done); });
        if (put <= 0) {
            if (put == 0) errno = 0;
            break;
        }
        done += static_cast<std::size_t>(put);
    }
    return done;
}

WaitEnd waitForInputOrSignal(int fd, std::optional<std::chrono::milliseconds> timeout) {
    const int wake = signalWakeDescriptor();
    pollfd waits[] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    int wait = timeout ? static_cast<int>(timeout->count()) : -1;
    // Without a wake pipe only the first entry is polled, and the second's revents stays 0.
    const int ready = ::poll(waits, wake >= 0 ? 2 : 1, wait);
    if (ready < 0) return errno == EINTR ? WaitEnd::TimeOrSignal : WaitEnd::Failed;
    if (ready == 0) return WaitEnd::TimeOrSignal;
    // Left undrained, the pipe would stay readable and end later waits at once.
    if (waits[1].revents & POLLIN) drainSignalWakes();
    // POLLHUP or POLLERR alone also counts as input, leaving the caller's read to meet it.
    return waits[0].revents != 0 ? WaitEnd::Input : WaitEnd::TimeOrSignal;
}

}  // namespace quillfader::posix
