/*
 * Serves standard input and output straight through their descriptors, with no buffer of its own,
 * so output leaves in the order of the write calls.
 */
#include <unistd.h>

#include <cerrno>

#include "platform/posix/system_call.h"
#include "platform/standard_streams.h"

namespace quillfader {
namespace {

class PosixStandardStreams : public StandardStreams {
  public:
    bool inputIsTerminal() override { return ::isatty(STDIN_FILENO) == 1; }
    bool outputIsTerminal() override { return ::isatty(STDOUT_FILENO) == 1; }

    void write(std::string_view bytes) override {
        // Nothing is to be done about a broken stream.
        posix::writeAll(STDOUT_FILENO, bytes);
    }

    std::optional<std::uint8_t> readByte() override {
        unsigned char byte = 0;
        // Only a count of 1 yields a byte; the end of input (0) and an error (-1) both give
        // nothing.
        if (posix::retryOnInterrupt([&] { return ::read(STDIN_FILENO, &byte, 1); }) == 1)
            return byte;
        return std::nullopt;
    }
};

}  // namespace

StandardStreams& systemStreams() {
    static PosixStandardStreams streams;
    return streams;
}

}  // namespace quillfader
