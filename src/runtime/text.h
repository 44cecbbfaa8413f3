// Texts: byte strings of 0 to 32767 bytes with 1-based positions, and the
// operations the program performs on them.
#pragma once

#include <string>
#include <string_view>

#include "runtime/where.h"

namespace quillfader {

using Text = std::string;

inline constexpr std::size_t maxTextLength = 32767;

// A copy of bytes as a new text; error 14 when no room is left for it.
Text makeText(std::string_view bytes, Where where = Where::current());

Text takeFirst(const Text& text, int count, Where where = Where::current());
Text takeFrom(const Text& text, int start, int count, Where where = Where::current());
Text trimTrailingBlanks(const Text& text, Where where = Where::current());
Text trimLeadingBlanks(const Text& text, Where where = Where::current());
Text charOfCode(int code, Where where = Where::current());
Text joinText(const Text& a, const Text& b, Where where = Where::current());
bool textEquals(const Text& a, const Text& b);

}  // namespace quillfader
