#include <unistd.h>

#include <cerrno>

#include "platform/standard_streams.h"

namespace quillfader {
namespace {

class PosixStandardStreams : public StandardStreams {
  public:
    bool inputIsTerminal() override { return ::isatty(STDIN_FILENO) == 1; }
    bool outputIsTerminal() override { return ::isatty(STDOUT_FILENO) == 1; }

    void write(std::string_view bytes) override {
        while (!bytes.empty()) {
            ssize_t put = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return;  // nothing is to be done about a broken stream
            bytes.remove_prefix(static_cast<std::size_t>(put));
        }
    }

    std::optional<std::uint8_t> readByte() override {
        for (;;) {
            unsigned char byte = 0;
            ssize_t got = ::read(STDIN_FILENO, &byte, 1);
            if (got == 1) return byte;
            if (got < 0 && errno == EINTR) continue;
            return std::nullopt;
        }
    }
};

}  // namespace

StandardStreams& systemStreams() {
    static PosixStandardStreams streams;
    return streams;
}

}  // namespace quillfader
