// The terminal through ANSI escape sequences and termios: the model's cells
// are drawn where they changed, one write per drawing; keys are read in
// non-canonical mode without echo.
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
#include <vector>

#include "console/ansi_key_decoder.h"
#include "console/cp437.h"
#include "platform/terminal.h"

namespace quillfader {
namespace {

// How long the bytes of one escape sequence may take to arrive, so that a
// lone Esc can be told from the start of a sequence.
constexpr int escapeTimeoutMs = 50;

// Kept where a signal handler can reach it: the fatal signals leave the
// terminal as it was found.
int signalFd = -1;
termios signalTermios{};
constexpr char resetSequence[] = "\x1b[0m\x1b[?7h\x1b[?25h";

void restoreOnSignal(int signal) {
    if (signalFd >= 0) {
        [[maybe_unused]] ssize_t ignored =
            ::write(signalFd, resetSequence, sizeof resetSequence - 1);
        ::tcsetattr(signalFd, TCSANOW, &signalTermios);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

constexpr int fatalSignals[] = {SIGTERM, SIGHUP, SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// PC colours count blue 1, green 2, red 4; the terminal's red 1, green 2,
// blue 4.
int terminalColour(int pc) {
    return (pc & 2) | ((pc & 1) << 2) | ((pc & 4) >> 2);
}

std::string sgr(std::uint8_t attribute) {
    int foreground = attribute & 0x0F;
    int background = (attribute >> 4) & 0x07;
    std::string out = "\x1b[0;";
    if (attribute & 0x80) out += "5;";
    out += std::to_string((foreground & 8 ? 90 : 30) + terminalColour(foreground & 7));
    out += ';';
    out += std::to_string(40 + terminalColour(background));
    out += 'm';
    return out;
}

class PosixTerminal : public Terminal {
  public:
    PosixTerminal(int fd, const termios& original)
        : fd_(fd), original_(original), current_(original) {
        const char* codeset = std::setlocale(LC_CTYPE, "") ? ::nl_langinfo(CODESET) : "";
        utf8_ = std::strcmp(codeset, "UTF-8") == 0;
        // Non-canonical without echo, so keys typed during the run wait unseen.
        current_.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        current_.c_cc[VMIN] = 0;
        current_.c_cc[VTIME] = 0;
        ::tcsetattr(fd_, TCSANOW, &current_);
        signalFd = fd_;
        signalTermios = original_;
        for (int s : fatalSignals) std::signal(s, restoreOnSignal);
    }
    ~PosixTerminal() override {
        if (!restored_) restore(0, 0);
        restoreBreakChecking();
        signalFd = -1;
        ::close(fd_);
    }

    ScreenSize size() override {
        winsize ws{};
        if (::ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
            return {ws.ws_row, ws.ws_col};
        return {};
    }

    void draw(std::span<const ScreenCell> cells, ScreenSize size) override {
        std::string out;
        if (!drawn_) {
            out += "\x1b[?25l\x1b[?7l";  // cursor hidden, no autowrap while drawing
            shown_.assign(cells.size(), ScreenCell{});
        }
        int atRow = -1, atColumn = -1, attribute = -1;
        for (int row = 0; row < size.rows; ++row) {
            for (int column = 0; column < size.columns; ++column) {
                auto i = static_cast<std::size_t>(row * size.columns + column);
                if (drawn_ && shown_[i] == cells[i]) continue;
                if (row != atRow || column != atColumn)
                    out +=
                        "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
                if (cells[i].attribute != attribute) {
                    attribute = cells[i].attribute;
                    out += sgr(cells[i].attribute);
                }
                glyph(out, cells[i].code);
                shown_[i] = cells[i];
                atRow = row;
                atColumn = column + 1;
            }
        }
        drawn_ = true;
        send(out);
    }

    void beep() override { send("\a"); }

    std::optional<KeyPress> readKey() override {
        takeWaitingBytes();
        if (auto key = decoder_.next(false)) return key;
        if (decoder_.empty()) return std::nullopt;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, escapeTimeoutMs) > 0) takeWaitingBytes();
        return decoder_.next(true);
    }

    void waitForKey() override {
        pollfd p{fd_, POLLIN, 0};
        while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
        }
    }

    void discardKeys() override {
        ::tcflush(fd_, TCIFLUSH);
        decoder_.clear();
    }

    void beginPlainText(int row, int column) override {
        send("\x1b[0m\x1b[?7h\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H');
        plainText_ = true;
    }

    void switchBreakCheckingOff() override {
        current_.c_lflag &= static_cast<tcflag_t>(~ISIG);
        ::tcsetattr(fd_, TCSANOW, &current_);
    }

    void restoreBreakChecking() override {
        current_.c_lflag = (current_.c_lflag & ~static_cast<tcflag_t>(ISIG)) |
                           (original_.c_lflag & static_cast<tcflag_t>(ISIG));
        ::tcsetattr(fd_, TCSANOW, &current_);
    }

    void restore(int row, int column) override {
        if (drawn_) {
            std::string out = "\x1b[0m\x1b[?7h";
            if (!plainText_ && row > 0)
                out += "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
            send(out + "\x1b[?25h");
        }
        // The mode as found, but for the break keys, which have their own step.
        tcflag_t breakKeys = current_.c_lflag & static_cast<tcflag_t>(ISIG);
        current_ = original_;
        current_.c_lflag = (current_.c_lflag & ~static_cast<tcflag_t>(ISIG)) | breakKeys;
        ::tcsetattr(fd_, TCSANOW, &current_);
        restored_ = true;
    }

  private:
    void glyph(std::string& out, std::uint8_t code) {
        char32_t c = cp437Glyph(code);
        if (utf8_) {
            appendUtf8(out, c);
        } else {
            out += c >= 0x20 && c < 0x7F ? static_cast<char>(c)
                                         : (c == U' ' || c == U'\u00A0' ? ' ' : '?');
        }
    }

    void send(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t put = ::write(fd_, bytes.data(), bytes.size());
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return;
            bytes.remove_prefix(static_cast<std::size_t>(put));
        }
    }

    void takeWaitingBytes() {
        char buffer[64];
        for (;;) {
            ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got <= 0) return;
            decoder_.feed({buffer, static_cast<std::size_t>(got)});
        }
    }

    int fd_;
    termios original_;
    termios current_;
    bool utf8_ = false;
    bool drawn_ = false;
    bool plainText_ = false;
    bool restored_ = false;
    std::vector<ScreenCell> shown_;
    AnsiKeyDecoder decoder_;
};

}  // namespace

std::unique_ptr<Terminal> openTerminal() {
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    termios original{};
    if (::tcgetattr(fd, &original) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixTerminal>(fd, original);
}

}  // namespace quillfader
