#include "runtime/text.h"

#include <new>

#include "runtime/run_error.h"

namespace quillfader {

Text makeText(std::string_view bytes, Where where) {
    try {
        return Text(bytes);
    } catch (const std::bad_alloc&) {
        throw RunError(err::OutOfStringSpace, where);
    }
}

Text takeFirst(const Text& text, int count, Where where) {
    if (count < 0) throw RunError(err::IllegalFunctionCall, where);
    return makeText(std::string_view(text).substr(0, static_cast<std::size_t>(count)), where);
}

Text takeFrom(const Text& text, int start, int count, Where where) {
    if (count < 0 || start < 1) throw RunError(err::IllegalFunctionCall, where);
    auto first = static_cast<std::size_t>(start - 1);
    if (first >= text.size()) return Text();
    return makeText(std::string_view(text).substr(first, static_cast<std::size_t>(count)), where);
}

Text trimTrailingBlanks(const Text& text, Where where) {
    auto last = text.find_last_not_of(' ');
    return makeText(std::string_view(text).substr(0, last == Text::npos ? 0 : last + 1), where);
}

Text trimLeadingBlanks(const Text& text, Where where) {
    auto first = text.find_first_not_of(' ');
    return makeText(first == Text::npos ? std::string_view() : std::string_view(text).substr(first),
                    where);
}

Text charOfCode(int code, Where where) {
    if (code < 0 || code > 255) throw RunError(err::IllegalFunctionCall, where);
    char byte = static_cast<char>(code);
    return makeText(std::string_view(&byte, 1), where);
}

Text joinText(const Text& a, const Text& b, Where where) {
    if (a.size() + b.size() > maxTextLength) throw RunError(err::IllegalFunctionCall, where);
    try {
        Text joined;
        joined.reserve(a.size() + b.size());
        return joined.append(a).append(b);
    } catch (const std::bad_alloc&) {
        throw RunError(err::OutOfStringSpace, where);
    }
}

bool textEquals(const Text& a, const Text& b) {
    return a == b;
}

}  // namespace quillfader
