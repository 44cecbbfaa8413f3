// Helpers for raw POSIX calls that run to their end: a retry on EINTR and a
// descriptor that is closed exactly once. close is never retried: on Linux
// the descriptor is gone even when close reports EINTR. The calls that give
// way to a signal ending the process have their own in interruptible_io.h.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace quillfader::posix {

// Repeats a call for as long as a signal interrupts it, whatever the signal:
// a transfer of the book is finished before any signal is acted on.
template <class Call>
auto retryOnInterrupt(Call&& call) {
    for (;;) {
        auto result = call();
        if (result != -1 || errno != EINTR) return result;
    }
}

// Owns a descriptor and closes it once, when it goes out of scope.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Gives the descriptor up without closing it.
    int release() { return std::exchange(fd_, -1); }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
};

}  // namespace quillfader::posix
