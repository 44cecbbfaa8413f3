// Reading lines from a channel opened in line-reading mode.
#pragma once

#include "support/channel_table.h"

namespace quillfader {

class TextInputChannel {
  public:
    static constexpr std::size_t maxLineLength = 32766;
    static constexpr std::uint8_t endMark = 0x1A;

    TextInputChannel(ChannelTable& channels, int number) : channels_(channels), number_(number) {}

    // The next line: a CR, or CR LF, ends it; an LF never does. 00h bytes are
    // dropped. Error 62 at the end, 5 for a line longer than 32766 bytes.
    Text readLine(Where where = Where::current());
    // Whether no byte is left before the physical end or the end mark 1Ah.
    // Consumes nothing.
    bool atEnd(Where where = Where::current());

  private:
    // The next byte, -1 at the end; the end, once met, stays.
    int peek(BinaryChannel& channel, Where where);

    ChannelTable& channels_;
    int number_;
};

}  // namespace quillfader
