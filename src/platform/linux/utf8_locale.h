// Whether the text a terminal takes is UTF-8, as the locale that the
// environment chooses for character types says. The locale's name tells
// nearly always, and then its files are not read: loading them cost a tenth
// of a millisecond at every start on a terminal.
#pragma once

#include <optional>
#include <string_view>

namespace quillfader::posix {

// What a locale's name tells of its character set: false for C and POSIX,
// and for a name with a character set, whether that is UTF-8 in any of its
// spellings; nothing for a name without one ("en_US", an alias, a path),
// whose files alone can tell.
std::optional<bool> utf8ByLocaleName(std::string_view name);

// The locale for character types is the first of LC_ALL, LC_CTYPE and LANG
// that is set and not empty, else C. When its name does not tell, the
// locale is set from the environment and asked.
bool localeTakesUtf8();

}  // namespace quillfader::posix
