#include "console/stream_writer.h"

#include <algorithm>
#include <cstring>

#include "console/item_fit.h"
#include "runtime/numbers.h"
#include "runtime/visible_bytes.h"

namespace quillfader {
namespace {

// The stream's bytes go out in writes of this size.
constexpr std::size_t pieceSize = 64 * 1024;

// The codes that set the stream's column other than one on: tab, line feed,
// vertical tab, form feed and carriage return.
constexpr bool movesTheColumn(char c) {
    return c >= '\t' && c <= '\r';
}

// Whether the item's bytes each take one column as they are.
bool oneColumnEach(std::string_view item, bool escapesControls) {
    return std::none_of(item.begin(), item.end(), [escapesControls](char c) {
        return static_cast<unsigned char>(c) < 0x20 || (escapesControls && isControlByte(c));
    });
}

}  // namespace

StreamWriter::StreamWriter(StandardStreams& streams, int width, bool toATerminal)
    : streams_(streams),
      width_(width),
      escapesControls_(toATerminal),
      piece_(std::make_unique_for_overwrite<char[]>(pieceSize)) {}

void StreamWriter::put(std::string_view bytes) {
    while (bytes.size() > pieceSize - pending_) {
        const std::size_t room = pieceSize - pending_;
        std::memcpy(piece_.get() + pending_, bytes.data(), room);
        pending_ = pieceSize;
        bytes.remove_prefix(room);
        flush();
    }
    std::memcpy(piece_.get() + pending_, bytes.data(), bytes.size());
    pending_ += bytes.size();
}

void StreamWriter::lineBreak() {
    put("\r\n");
    nextColumn_ = 1;
}

void StreamWriter::writeItem(std::string_view item, bool lineEnd) {
    if (!itemFits(nextColumn_, item.size(), width_)) lineBreak();
    // Most items are plain bytes that fit into the piece: copied whole.
    const bool escapesControls = escapesControls_;
    if (item.size() <= pieceSize - pending_ && oneColumnEach(item, escapesControls)) {
        std::memcpy(piece_.get() + pending_, item.data(), item.size());
        pending_ += item.size();
        nextColumn_ += static_cast<int>(item.size());
        if (lineEnd) lineBreak();
        return;
    }
    // Held in locals, so that they stay in registers: the piece's bytes may
    // alias any member.
    char* const piece = piece_.get();
    char* const full = piece + pieceSize;
    char* out = piece + pending_;
    int column = nextColumn_;
    auto send = [&](char byte) {
        if (out == full) {
            pending_ = pieceSize;
            flush();
            out = piece;
        }
        *out++ = byte;
    };
    for (char c : item) {
        if (!movesTheColumn(c)) {
            if (isControlByte(c) && escapesControls) {
                // Four bytes, held in the string itself.
                for (char shown : visibleBytes(std::string_view(&c, 1))) send(shown);
                column += 4;
            } else {
                send(c);
                ++column;
            }
            continue;
        }
        switch (c) {
            case '\r':
            case '\n':
                send('\r');
                send('\n');
                column = 1;
                break;
            case '\t':
                send(c);
                column = (column - 1) / 8 * 8 + 9;
                break;
            default:  // vertical tab and form feed
                send(c);
                column = 1;
        }
    }
    pending_ = static_cast<std::size_t>(out - piece);
    nextColumn_ = column;
    if (lineEnd) lineBreak();
}

void StreamWriter::writeCount(std::int32_t count, bool lineEnd) {
    // Near the piece's end, made apart so that the piece goes out full.
    if (pieceSize - pending_ < 2 + printedNumberRoom) {
        char bytes[printedNumberRoom];
        return writeItem(std::string_view(bytes, putPrintedNumber(bytes, count)), lineEnd);
    }
    char* start = piece_.get() + pending_;
    char* end = putPrintedNumber(start, count);
    const auto size = static_cast<std::size_t>(end - start);
    if (!itemFits(nextColumn_, size, width_)) {
        std::memmove(start + 2, start, size);
        std::memcpy(start, "\r\n", 2);
        end += 2;
        nextColumn_ = 1;
    }
    pending_ = static_cast<std::size_t>(end - piece_.get());
    nextColumn_ += static_cast<int>(size);
    if (lineEnd) lineBreak();
}

void StreamWriter::writeCountLine(std::int32_t count, std::string_view between,
                                  std::string_view last) {
    if (writeNextCountLine(count, between, last)) return;
    // A line of its own that fits on its row and into the piece, of plain
    // bytes, as every progress line is: made in the piece in one go.
    if (nextColumn_ == 1 &&
        printedNumberRoom + between.size() + last.size() + 2 <= pieceSize - pending_ &&
        oneColumnEach(between, escapesControls_) && oneColumnEach(last, escapesControls_)) {
        char* const start = piece_.get() + pending_;
        char* end = putPrintedNumber(start, count);
        const int betweenColumn = 1 + static_cast<int>(end - start);
        const int lastColumn = betweenColumn + static_cast<int>(between.size());
        if (itemFits(betweenColumn, between.size(), width_) &&
            itemFits(lastColumn, last.size(), width_)) {
            end = std::copy(between.begin(), between.end(), end);
            end = std::copy(last.begin(), last.end(), end);
            *end++ = '\r';
            *end++ = '\n';
            keepCountLine(count, start, static_cast<std::size_t>(end - start),
                          static_cast<std::size_t>(betweenColumn - 1));
            pending_ = static_cast<std::size_t>(end - piece_.get());
            return;
        }
    }
    countLine_.count.reset();
    writeCount(count, false);
    writeItem(between, false);
    writeItem(last, true);
}

// The same texts after a count one less, a line of its own and room in the
// piece make the same line but for the count: its digits are stepped in
// place, unless every one of them is a 9 and the line grows.
bool StreamWriter::writeNextCountLine(std::int32_t count, std::string_view between,
                                      std::string_view last) {
    const CountLine& line = countLine_;
    return line.count && line.countSize + between.size() + last.size() + 2 == line.size &&
           std::equal(between.begin(), between.end(), line.bytes + line.countSize) &&
           std::equal(last.begin(), last.end(), line.bytes + line.countSize + between.size()) &&
           stepCountLine(count);
}

bool StreamWriter::stepCountLine(std::int32_t count) {
    CountLine& line = countLine_;
    if (!line.count || count != std::int64_t{*line.count} + 1 || nextColumn_ != 1 ||
        line.size > pieceSize - pending_)
        return false;
    char* const digits = line.bytes + 1;  // after the sign's blank
    char* digit = digits + (line.countSize - 2);
    while (digit != digits && digit[-1] == '9') *--digit = '0';
    if (digit == digits) {
        line.count.reset();  // the number gains a digit: made the slow way
        return false;
    }
    ++digit[-1];
    line.count = count;
    std::memcpy(piece_.get() + pending_, line.bytes, line.size);
    pending_ += line.size;
    return true;
}

void StreamWriter::writeCountLines(std::int32_t first, std::int32_t last, std::string_view between,
                                   std::string_view tail) {
    writeCountLine(first, between, tail);
    // The kept line, if any, is now the first one's.
    for (std::int32_t count = first; count != last;) {
        ++count;
        if (!stepCountLine(count)) writeCountLine(count, between, tail);
    }
}

void StreamWriter::keepCountLine(std::int32_t count, const char* line, std::size_t size,
                                 std::size_t countSize) {
    if (count < 0 || size > CountLine::room) {
        countLine_.count.reset();
        return;
    }
    countLine_.count = count;
    countLine_.size = size;
    countLine_.countSize = countSize;
    std::memcpy(countLine_.bytes, line, size);
}

void StreamWriter::flush() {
    if (pending_ == 0) return;
    streams_.write(std::string_view(piece_.get(), pending_));
    pending_ = 0;
}

}  // namespace quillfader
