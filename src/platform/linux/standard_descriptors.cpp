#include <fcntl.h>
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

}  // namespace quillfader
