#include "console/stream_writer.h"

#include "console/item_fit.h"
#include "runtime/visible_bytes.h"

namespace quillfader {
namespace {

// The stream's bytes go out in writes of this size.
constexpr std::size_t pieceSize = 64 * 1024;

}  // namespace

StreamWriter::StreamWriter(StandardStreams& streams, int width, bool toATerminal)
    : streams_(streams),
      width_(width),
      writtenOut_(toATerminal),
      piece_(std::make_unique_for_overwrite<char[]>(pieceSize)) {}

void StreamWriter::put(char byte) {
    if (held_ == pieceSize) flush();
    piece_[held_++] = byte;
}

void StreamWriter::lineBreak() {
    put('\r');
    put('\n');
    nextColumn_ = 1;
}

void StreamWriter::writeItem(std::string_view item, bool lineEnd) {
    if (!itemFits(nextColumn_, item.size(), width_)) lineBreak();
    for (char c : item) {
        switch (c) {
            case '\r':
            case '\n':
                lineBreak();
                break;
            case '\x0B':
            case '\x0C':
                put(c);
                nextColumn_ = 1;
                break;
            case '\t':
                put(c);
                nextColumn_ = (nextColumn_ - 1) / 8 * 8 + 9;
                break;
            default:
                if (writtenOut_ && isControlByte(c)) {
                    // Four bytes, held in the string itself.
                    for (char shown : visibleBytes(std::string_view(&c, 1))) put(shown);
                    nextColumn_ += 4;
                } else {
                    put(c);
                    ++nextColumn_;
                }
        }
    }
    if (lineEnd) lineBreak();
}

void StreamWriter::flush() {
    if (held_ == 0) return;
    streams_.write(std::string_view(piece_.get(), held_));
    held_ = 0;
}

}  // namespace quillfader
