#include <unistd.h>

#include <cerrno>

#include "platform/linux/interruptible_io.h"
#include "platform/linux/system_call.h"
#include "platform/standard_streams.h"

namespace quillfader {
namespace {

class PosixStandardStreams : public StandardStreams {
  public:
    bool inputIsTerminal() override { return ::isatty(STDIN_FILENO) == 1; }
    bool outputIsTerminal() override { return ::isatty(STDOUT_FILENO) == 1; }

    void write(std::string_view bytes) override {
        // Nothing is to be done about a broken stream, nor about one that
        // holds the process up when it is to end.
        posix::writeUnlessEnding(STDOUT_FILENO, bytes);
    }

    // A signal that is to end the process ends the wait for a byte as the
    // end of the input would, and so does a wait that the system refuses:
    // asked again it would refuse again.
    std::optional<std::uint8_t> readByte() override {
        unsigned char byte = 0;
        for (;;) {
            if (posix::terminatingSignalPending()) return std::nullopt;
            const posix::WaitEnd wait = posix::waitForInputOrSignal(STDIN_FILENO);
            if (wait == posix::WaitEnd::Failed) return std::nullopt;
            if (wait == posix::WaitEnd::TimeOrSignal) continue;
            ssize_t got = ::read(STDIN_FILENO, &byte, 1);
            if (got == 1) return byte;
            if (got == 0 || errno != EINTR) return std::nullopt;
        }
    }
};

}  // namespace

StandardStreams& systemStreams() {
    static PosixStandardStreams streams;
    return streams;
}

}  // namespace quillfader
