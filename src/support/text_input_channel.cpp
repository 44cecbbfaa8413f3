#include "support/text_input_channel.h"

#include <new>

#include "support/run_error.h"

namespace quillfader {
namespace {
constexpr int cr = 0x0D;
constexpr int lf = 0x0A;
}  // namespace

int TextInputChannel::peek(BinaryChannel& channel, Where where) {
    LineBuffer& buffer = channel.line;
    if (buffer.ended) return -1;
    if (buffer.next == buffer.count) {
        std::size_t got = refusalsRaised(
            [&] {
                return channels_.fileSystem().readAt(
                    channel.handle, static_cast<std::uint64_t>(channel.position), buffer.bytes);
            },
            where);
        channel.position += static_cast<std::int64_t>(got);
        buffer.next = 0;
        buffer.count = got;
        if (got == 0) buffer.ended = true;
    }
    if (buffer.ended || buffer.bytes[buffer.next] == endMark) {
        buffer.ended = true;
        return -1;
    }
    return buffer.bytes[buffer.next];
}

bool TextInputChannel::atEnd(Where where) {
    return peek(channels_.channel(number_, where), where) < 0;
}

Text TextInputChannel::readLine(Where where) {
    BinaryChannel& channel = channels_.channel(number_, where);
    if (channel.mode != ChannelMode::LineReading) throw RunError(err::BadFileMode, where);
    auto take = [&] { ++channel.line.next; };
    if (peek(channel, where) < 0) throw RunError(err::InputPastEndOfFile, where);
    try {
        Text line;
        auto append = [&](int c) {
            if (line.size() == maxLineLength) throw RunError(err::IllegalFunctionCall, where);
            line.push_back(static_cast<char>(c));
        };
        for (int c; (c = peek(channel, where)) >= 0;) {
            take();
            if (c == cr) {
                if (peek(channel, where) == lf) take();
                return line;
            }
            if (c == lf) {
                // A run of LFs, and a CR right after it, belong to the line.
                append(c);
                for (; peek(channel, where) == lf; take()) append(lf);
                if (peek(channel, where) == cr) {
                    take();
                    append(cr);
                }
            } else if (c != 0) {
                append(c);
            }
        }
        return line;
    } catch (const std::bad_alloc&) {
        throw RunError(err::OutOfStringSpace, where);
    }
}

}  // namespace quillfader
