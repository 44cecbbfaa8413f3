// The one seam over raw POSIX calls: retry on EINTR, whole writes, and a
// descriptor that is closed exactly once. close is never retried: on Linux
// the descriptor is gone even when close reports EINTR.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string_view>
#include <utility>

namespace quillfader::posix {

// Repeats a call for as long as a signal interrupts it.
template <class Call>
auto retryOnInterrupt(Call&& call) {
    for (;;) {
        auto result = call();
        if (result != -1 || errno != EINTR) return result;
    }
}

// Writes every byte unless the descriptor refuses; returns how many were
// written, so the caller decides what a short count means (errno then holds
// the refusal, or 0 when the descriptor took no more).
inline std::size_t writeAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t put =
            retryOnInterrupt([&] { return ::write(fd, bytes.data() + done, bytes.size() - done); });
        if (put <= 0) {
            if (put == 0) errno = 0;
            break;
        }
        done += static_cast<std::size_t>(put);
    }
    return done;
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
