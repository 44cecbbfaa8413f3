#include "console/stream_writer.h"

#include "console/item_fit.h"
#include "runtime/visible_bytes.h"

namespace quillfader {
namespace {

// The stream's bytes go out in writes of about this size.
constexpr std::size_t streamPiece = 64 * 1024;

}  // namespace

void StreamWriter::writeItem(std::string_view item, bool lineEnd) {
    std::string& out = bytes_;
    auto newLine = [&] {
        out += "\r\n";
        nextColumn_ = 1;
    };
    if (!itemFits(nextColumn_, item.size(), width_)) newLine();
    for (char c : item) {
        switch (c) {
            case '\r':
            case '\n':
                newLine();
                break;
            case '\x0B':
            case '\x0C':
                out += c;
                nextColumn_ = 1;
                break;
            case '\t':
                out += c;
                nextColumn_ = (nextColumn_ - 1) / 8 * 8 + 9;
                break;
            default:
                if (writtenOut_ && isControlByte(c)) {
                    std::string shown = visibleBytes(std::string_view(&c, 1));
                    out += shown;
                    nextColumn_ += static_cast<int>(shown.size());
                } else {
                    out += c;
                    ++nextColumn_;
                }
        }
    }
    if (lineEnd) newLine();
    if (out.size() >= streamPiece) flush();
}

void StreamWriter::flush() {
    if (bytes_.empty()) return;
    streams_.write(bytes_);
    bytes_.clear();
}

}  // namespace quillfader
