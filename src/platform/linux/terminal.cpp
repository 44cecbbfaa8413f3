// The controlling terminal through termios: non-canonical without echo, so
// keys typed during the run wait unseen, and reads that never wait.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/linux/interruptible_io.h"
#include "platform/linux/system_call.h"
#include "platform/linux/terminal_signals.h"
#include "platform/linux/utf8_locale.h"
#include "platform/terminal_devices.h"

namespace quillfader {
namespace {

class PosixTerminal : public ByteTerminal {
  public:
    PosixTerminal(posix::FileDescriptor fd, const termios& original)
        : fd_(std::move(fd)), original_(original), current_(original) {
        utf8_ = posix::localeTakesUtf8();
    }
    ~PosixTerminal() override { posix::takeTerminalFromSignals(); }

    ScreenSize size() override {
        winsize ws{};
        if (::ioctl(fd_.get(), TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
            return {ws.ws_row, ws.ws_col};
        return {};
    }

    bool takesUtf8() override { return utf8_; }

    // Nothing is to be done about a terminal that refuses.
    void write(std::string_view bytes) override {
        if (!anotherGroupHoldsIt()) posix::writeUnlessEnding(fd_.get(), bytes);
    }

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
        return posix::waitForInputOrSignal(fd_.get(), timeout) == posix::WaitEnd::Input;
    }

    // Where the system will not flush it, what is waiting is read and dropped.
    void discardInput() override {
        if (::tcflush(fd_.get(), TCIFLUSH) != 0) readWaiting();
    }

    bool takeRedrawRequest() override { return posix::takeTerminalRedrawRequest(); }

    void setBytesForFatalSignal(std::string_view bytes) override {
        posix::setTerminalRestoreBytes(bytes);
    }

    // Without echo and line editing, reads that never wait; false when the
    // terminal refused the mode.
    bool enter() {
        termios mode = current_;
        mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        mode.c_cc[VMIN] = 0;
        mode.c_cc[VTIME] = 0;
        return setMode(mode);
    }

    // A refused change leaves the mode as it was, nothing to be done about it.
    void switchBreakCheckingOff() override {
        termios mode = current_;
        mode.c_lflag &= static_cast<tcflag_t>(~ISIG);
        setMode(mode);
    }

    void restoreBreakChecking() override {
        termios mode = current_;
        mode.c_lflag = (mode.c_lflag & ~static_cast<tcflag_t>(ISIG)) |
                       (original_.c_lflag & static_cast<tcflag_t>(ISIG));
        setMode(mode);
    }

    void restoreMode() override {
        termios mode = original_;
        mode.c_lflag = (mode.c_lflag & ~static_cast<tcflag_t>(ISIG)) |
                       (current_.c_lflag & static_cast<tcflag_t>(ISIG));
        setMode(mode);
    }

  private:
    // The mode, and the same to the signal handlers, which take it again when
    // the process is continued after a stop; false when it was not set, and
    // the mode in use stays the one before.
    bool setMode(const termios& mode) {
        if (anotherGroupHoldsIt()) return false;
        if (posix::retryUnlessEnding([&] { return ::tcsetattr(fd_.get(), TCSANOW, &mode); }) != 0)
            return false;
        current_ = mode;
        posix::handTerminalToSignals(fd_.get(), original_, current_);
        return true;
    }

    // A process that is to end by a signal leaves a terminal that another
    // process group holds to it: a write or a mode change from the
    // background would stop the process instead of ending it.
    bool anotherGroupHoldsIt() {
        return posix::terminatingSignalPending() && ::tcgetpgrp(fd_.get()) != ::getpgrp();
    }

    posix::FileDescriptor fd_;
    termios original_;
    termios current_;
    bool utf8_ = false;
};

}  // namespace

std::unique_ptr<ByteTerminal> openByteTerminal() {
    posix::FileDescriptor fd(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!fd) return nullptr;
    termios original{};
    if (::tcgetattr(fd.get(), &original) != 0) return nullptr;
    posix::catchTerminalSizeChanges();
    auto terminal = std::make_unique<PosixTerminal>(std::move(fd), original);
    // A terminal that will not take the mode is not the screen.
    if (!terminal->enter()) return nullptr;
    return terminal;
}

}  // namespace quillfader
