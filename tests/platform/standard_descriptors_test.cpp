// The standard streams a process was started without, in a child process.
#include "platform/standard_descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace quillfader {
namespace {

// The exit status of `body` run in a child process.
int inChild(const std::function<int()>& body) {
    pid_t child = ::fork();
    if (child == 0) ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool isNullDevice(int fd) {
    struct stat st {
    }, null{};
    return ::fstat(fd, &st) == 0 && ::stat("/dev/null", &null) == 0 && st.st_rdev == null.st_rdev &&
           S_ISCHR(st.st_mode);
}

TEST(StandardStreams, EachClosedOneGetsTheNullDevice) {
    EXPECT_EQ(inChild([] {
                  struct stat before {
                  }, after{};
                  ::fstat(1, &before);
                  ::close(0);
                  ::close(2);
                  if (!ensureStandardStreams()) return 1;
                  if (!isNullDevice(0) || !isNullDevice(2)) return 2;
                  ::fstat(1, &after);  // an open stream is left alone
                  if (after.st_ino != before.st_ino || after.st_dev != before.st_dev) return 3;
                  return ::open("/dev/null", O_RDONLY) > 2 ? 0 : 4;
              }),
              0);
}

TEST(StandardStreams, NoRoomForTheNullDeviceIsRefused) {
    EXPECT_EQ(inChild([] {
                  ::close(1);
                  rlimit one{1, 1};  // only descriptor 0 may be open
                  if (::setrlimit(RLIMIT_NOFILE, &one) != 0) return 2;
                  return ensureStandardStreams() ? 1 : 0;
              }),
              0);
}

}  // namespace
}  // namespace quillfader
