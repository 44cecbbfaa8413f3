#pragma once

#include <cstdint>

namespace quillfader {

// The glyph that the PC character set shows for a code, control codes
// included, as a Unicode code point.
char32_t cp437Glyph(std::uint8_t code);

}  // namespace quillfader
