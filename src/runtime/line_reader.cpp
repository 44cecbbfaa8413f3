#include "runtime/line_reader.h"

#include <new>

#include "runtime/file_system_errors.h"
#include "runtime/run_error.h"

namespace quillfader {

namespace {
constexpr std::size_t maxLineLength = 32766;
constexpr std::uint8_t endMark = 0x1A;
constexpr int cr = 0x0D;
constexpr int lf = 0x0A;
}  // namespace

int LineReader::peek(Where where) {
    if (ended_) return -1;
    if (next_ == count_) {
        std::size_t got =
            callFileSystem([&] { return fs_.readAt(handle_, offset_, bytes_); }, where);
        offset_ += got;
        next_ = 0;
        count_ = got;
        if (got == 0) ended_ = true;
    }
    if (ended_ || bytes_[next_] == endMark) {
        ended_ = true;
        return -1;
    }
    return bytes_[next_];
}

bool LineReader::atEnd(Where where) {
    return peek(where) < 0;
}

Text LineReader::readLine(Where where) {
    auto take = [&] { ++next_; };
    if (peek(where) < 0) throw RunError(err::InputPastEndOfFile, where);
    try {
        Text line;
        auto append = [&](int c) {
            if (line.size() == maxLineLength) throw RunError(err::IllegalFunctionCall, where);
            line.push_back(static_cast<char>(c));
        };
        for (int c; (c = peek(where)) >= 0;) {
            take();
            if (c == cr) {
                if (peek(where) == lf) take();
                return line;
            }
            if (c == lf) {
                // A run of LFs, and a CR right after it, belong to the line.
                append(c);
                for (; peek(where) == lf; take()) append(lf);
                if (peek(where) == cr) {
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
