// Standard streams for tests: what is written is recorded; input bytes come
// from a queue.
#pragma once

#include <deque>
#include <string>

#include "platform/standard_streams.h"

namespace quillfader::testing {

class FakeStreams : public StandardStreams {
  public:
    bool inputTerminal = false;
    bool outputTerminal = false;
    std::string output;
    int writes = 0;
    std::deque<std::uint8_t> input;

    bool inputIsTerminal() override { return inputTerminal; }
    bool outputIsTerminal() override { return outputTerminal; }
    void write(std::string_view bytes) override {
        output.append(bytes);
        ++writes;
    }
    std::optional<std::uint8_t> readByte() override {
        if (input.empty()) return std::nullopt;
        std::uint8_t byte = input.front();
        input.pop_front();
        return byte;
    }
};

}  // namespace quillfader::testing
