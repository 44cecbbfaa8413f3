// The screens' text as plain bytes, for a standard output that is not the
// terminal: no positions and no colours, each line ended by CR LF, and a
// column of its own kept for the rule that an item that does not fit starts
// a new line.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/standard_streams.h"

namespace quillfader {

class StreamWriter {
  public:
    // The bytes are held in one piece, taken here and never grown: it goes
    // out whenever it is full. `width` is the screen's, so that the
    // stream's column wraps as the screen's would. To a stream that is a
    // terminal, each control byte but the five that set the column (tab,
    // line feed, vertical tab, form feed, carriage return) goes written out
    // as \xHH, so that none is a command.
    StreamWriter(StandardStreams& streams, int width, bool toATerminal);

    void writeItem(std::string_view item, bool lineEnd);
    // As writeItem of the count's printed number, written straight into the
    // piece: the progress line's count where that line is not made in one go.
    void writeCount(std::int32_t count, bool lineEnd);
    // As writeCount(count, false), writeItem(between, false) and
    // writeItem(last, true), in one call: the progress line.
    void writeCountLine(std::int32_t count, std::string_view between, std::string_view last);
    // writeCountLine for each count from `first` to `last`, which is not
    // in front of it.
    void writeCountLines(std::int32_t first, std::int32_t last, std::string_view between,
                         std::string_view tail);
    // Sends the bytes held back.
    void flush();

  private:
    void put(std::string_view bytes);
    void lineBreak();
    // The line one count on from the last one made in one go, when it is
    // that line's copy with the count's digits stepped.
    bool writeNextCountLine(std::int32_t count, std::string_view between, std::string_view last);
    // The same for a caller that knows the texts are the kept line's.
    bool stepCountLine(std::int32_t count);
    void keepCountLine(std::int32_t count, const char* line, std::size_t size,
                       std::size_t countSize);

    StandardStreams& streams_;
    const int width_;
    const bool escapesControls_;
    std::unique_ptr<char[]> piece_;
    std::size_t pending_ = 0;
    int nextColumn_ = 1;  // where the next byte goes on its line

    // The last progress line made in one go, for a count of 0 or more; none
    // once a line has been made another way, or when the next count would
    // need one more digit.
    struct CountLine {
        static constexpr std::size_t room = 64;
        std::optional<std::int32_t> count;
        std::size_t size = 0;
        std::size_t countSize = 0;  // its printed number's bytes, blanks included
        char bytes[room];
    };
    CountLine countLine_;
};

}  // namespace quillfader
