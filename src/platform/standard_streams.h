#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillfader {

class StandardStreams {
  public:
    virtual ~StandardStreams() = default;
    virtual bool inputIsTerminal() = 0;
    virtual bool outputIsTerminal() = 0;
    // Sends the bytes and tells nothing back: what a broken stream refuses,
    // or what waits on the stream once a signal is to end the process, is
    // dropped.
    virtual void write(std::string_view bytes) = 0;
    // The next byte of standard input, waiting for it; nothing at its end.
    virtual std::optional<std::uint8_t> readByte() = 0;
};

StandardStreams& systemStreams();

}  // namespace quillfader
