// Bytes from files, made safe to print: a terminal takes control bytes as
// commands (a title, a cleared screen, colours), so each one is written out.
#pragma once

#include <string>
#include <string_view>

namespace quillfader {

// Below 20h, 7Fh, and 80h to 9Fh: the bytes a terminal may take as commands.
constexpr bool isControlByte(char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F);
}

// The bytes with each control byte written as \xHH (lower-case digits);
// every other byte as it is.
std::string visibleBytes(std::string_view bytes);

}  // namespace quillfader
