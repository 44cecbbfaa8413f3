// Reading numbers from texts, rounding them, and writing counts as texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/text.h"

namespace quillfader {

// The number at the start of a text, as the nearest double; 0 when the text
// holds none. Errors 6 (too large for a double) and 13 (a type mark that does
// not fit the number).
double readNumber(const Text& text, Where where = Where::current());

// Nearest integer, halves to even; error 6 outside the signed 32-bit range.
std::int32_t roundToInt32(double value, Where where = Where::current());

// A sign character (blank or "-") and the digits.
Text numberText(std::int32_t n);
// numberText followed by one blank, as a count is printed on screen.
Text printedNumberText(std::int32_t n);

// A count as printed on screen (a sign character, the digits and one blank)
// written at `out`, which has room for printedNumberRoom bytes; returns the
// end. For a count written once for every script patched, where making a
// text each time would show.
constexpr std::size_t printedNumberRoom = 12;  // sign, at most ten digits, blank
char* putPrintedNumber(char* out, std::int32_t n);

}  // namespace quillfader
