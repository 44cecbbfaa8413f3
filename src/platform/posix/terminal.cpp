// The controlling terminal through termios: non-canonical without echo, so
// keys typed during the run wait unseen, and reads that never wait.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <string>

#include "platform/posix/system_call.h"
#include "platform/terminal.h"

namespace quillfader {
namespace {

// Kept where a signal handler can reach them: the fatal signals leave the
// terminal as it was found.
int signalFd = -1;
termios signalTermios{};
// A fixed array, because a signal handler must not allocate memory.
char signalBytes[64];
std::size_t signalByteCount = 0;

// The undo bytes go out before the mode is put back. Then the default action is set and the signal
// raised again, so the process ends by that same signal and its parent can see which one it was.
void restoreOnSignal(int signal) {
    if (signalFd >= 0) {
        [[maybe_unused]] ssize_t ignored = ::write(signalFd, signalBytes, signalByteCount);
        ::tcsetattr(signalFd, TCSANOW, &signalTermios);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

constexpr int fatalSignals[] = {SIGTERM, SIGHUP, SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};

// A change of the terminal's size is only recorded here, and wakes a wait
// for input through the pipe.
volatile std::sig_atomic_t sizeChanged = 0;
int wakeFd = -1;

void recordSizeChange(int) {
    // The handler may run between a failed call and the test of its errno, so the value is put
    // back at the end.
    int saved = errno;
    sizeChanged = 1;
    // Writes the terminating null of the empty literal as the one byte. The pipe does not block,
    // and when it is full the byte can be dropped, since a wait already finds it readable.
    if (wakeFd >= 0) [[maybe_unused]]
        ssize_t ignored = ::write(wakeFd, "", 1);
    errno = saved;
}

void handleSizeChanges(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    // Reads and writes cut short by the signal are restarted, but poll still returns with EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGWINCH, &action, nullptr);
}

class PosixTerminal : public ByteTerminal {
  public:
    PosixTerminal(posix::FileDescriptor fd, const termios& original)
        : fd_(std::move(fd)), original_(original), current_(original) {
        const char* codeset = std::setlocale(LC_CTYPE, "") ? ::nl_langinfo(CODESET) : "";
        utf8_ = std::strcmp(codeset, "UTF-8") == 0;
        current_.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        // VMIN and VTIME of 0 make read return 0 at once when no key waits, which is what ends the
        // loop in readWaiting.
        current_.c_cc[VMIN] = 0;
        current_.c_cc[VTIME] = 0;
        setMode();
        // Descriptor and mode are filled in before the handlers are installed, so a fatal signal
        // finds both complete.
        signalFd = fd_.get();
        signalTermios = original_;
        for (int s : fatalSignals) std::signal(s, restoreOnSignal);
        int ends[2];
        // Without a pipe wakeRead_ stays -1, an entry that poll skips; waiting for input still
        // works.
        if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0) {
            wakeRead_ = posix::FileDescriptor(ends[0]);
            wakeWrite_ = posix::FileDescriptor(ends[1]);
            wakeFd = wakeWrite_.get();
        }
        handleSizeChanges(recordSizeChange);
    }
    ~PosixTerminal() override {
        // The size handler goes first and the descriptors are forgotten next. The members close
        // them only after this body, so no handler writes to a closed or reused number.
        handleSizeChanges(SIG_DFL);
        wakeFd = -1;
        signalFd = -1;
    }

    ScreenSize size() override {
        winsize ws{};
        // Some terminals report 0 rows or columns; the default of 25 by 80 is used then.
        if (::ioctl(fd_.get(), TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
            return {ws.ws_row, ws.ws_col};
        return {};
    }

    bool takesUtf8() override { return utf8_; }

    // Nothing is to be done about a terminal that refuses.
    void write(std::string_view bytes) override { posix::writeAll(fd_.get(), bytes); }

    std::string readWaiting() override {
        std::string bytes;
        char buffer[64];
        for (;;) {
            ssize_t got =
                posix::retryOnInterrupt([&] { return ::read(fd_.get(), buffer, sizeof buffer); });
            if (got <= 0) return bytes;
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
    }

    bool waitForInput(std::optional<std::chrono::milliseconds> timeout) override {
        pollfd p[2] = {{fd_.get(), POLLIN, 0}, {wakeRead_.get(), POLLIN, 0}};
        // A timeout (0) and an interruption by a signal (-1) both return false, so the caller
        // cannot take false for elapsed time.
        if (::poll(p, 2, timeout ? static_cast<int>(timeout->count()) : -1) <= 0) return false;
        if (p[1].revents) {
            char drained[16];
            // Read until empty, or the leftover bytes would end the next wait at once.
            while (::read(wakeRead_.get(), drained, sizeof drained) > 0) {
            }
        }
        return p[0].revents != 0;
    }

    void discardInput() override { ::tcflush(fd_.get(), TCIFLUSH); }

    bool takeSizeChange() override {
        if (!sizeChanged) return false;
        // Several changes before this call count as one.
        sizeChanged = 0;
        return true;
    }

    void setBytesForFatalSignal(std::string_view bytes) override {
        // Anything beyond 64 bytes is cut off, so the undo sequence must fit in that.
        signalByteCount = std::min(bytes.size(), sizeof signalBytes);
        std::memcpy(signalBytes, bytes.data(), signalByteCount);
    }

    void switchBreakCheckingOff() override {
        current_.c_lflag &= static_cast<tcflag_t>(~ISIG);
        setMode();
    }

    void restoreBreakChecking() override {
        // Takes only the ISIG bit from the mode found at start and leaves the other flags as they
        // are now, so break keys that were off then stay off.
        current_.c_lflag = (current_.c_lflag & ~static_cast<tcflag_t>(ISIG)) |
                           (original_.c_lflag & static_cast<tcflag_t>(ISIG));
        setMode();
    }

    void restoreMode() override {
        // Saved before current_ is overwritten; otherwise the break keys would change along with
        // the rest.
        tcflag_t breakKeys = current_.c_lflag & static_cast<tcflag_t>(ISIG);
        current_ = original_;
        current_.c_lflag = (current_.c_lflag & ~static_cast<tcflag_t>(ISIG)) | breakKeys;
        setMode();
    }

  private:
    void setMode() {
        posix::retryOnInterrupt([&] { return ::tcsetattr(fd_.get(), TCSANOW, &current_); });
    }

    posix::FileDescriptor fd_;
    posix::FileDescriptor wakeRead_;
    posix::FileDescriptor wakeWrite_;
    termios original_;
    termios current_;
    bool utf8_ = false;
};

}  // namespace

std::unique_ptr<ByteTerminal> openByteTerminal() {
    // O_NOCTTY keeps the open from giving the process a controlling terminal.
    posix::FileDescriptor fd(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!fd) return nullptr;
    termios original{};
    // The mode must be read before the constructor changes it, as it is what gets put back later.
    if (::tcgetattr(fd.get(), &original) != 0) return nullptr;
    return std::make_unique<PosixTerminal>(std::move(fd), original);
}

}  // namespace quillfader
