// Bytes from files, made safe to print: a terminal takes control bytes as
// commands (a title, a cleared screen, colours), so each one is written out.
#pragma once

#include <string>
#include <string_view>

namespace quillfader {

// The bytes with each one below 20h, 7Fh and each of 80h to 9Fh written as
// \xHH (lower-case digits); every other byte as it is.
std::string visibleBytes(std::string_view bytes);

}  // namespace quillfader
