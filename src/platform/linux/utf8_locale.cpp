/*
 * Settles whether terminal text is UTF-8 from the locale's name first, and asks the C library only
 * when the name is silent. Only that second way calls setlocale, which changes the process's
 * LC_CTYPE.
 */
#include "platform/linux/utf8_locale.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

namespace quillfader::posix {

std::optional<bool> utf8ByLocaleName(std::string_view name) {
    if (name == "C" || name == "POSIX") return false;
    std::size_t dot = name.find('.');
    if (dot == std::string_view::npos || name.find('/') != std::string_view::npos)
        return std::nullopt;
    // In "de_DE.UTF-8@euro" the dot is at 5 and the '@' at 11, so the 5 characters "UTF-8" are
    // taken. Without an '@' the count runs far past the end, and substr cuts it there.
    std::string_view charset = name.substr(dot + 1, name.find('@', dot) - dot - 1);
    // The system's own rule for charset names: letters in lower case, only
    // letters and digits counted.
    std::string normal;
    for (char c : charset)
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))
            normal += c;
        else if (c >= 'A' && c <= 'Z')
            normal += static_cast<char>(c - 'A' + 'a');
    return normal == "utf8";
}

bool localeTakesUtf8() {
    const char* name = "C";
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            name = value;
            break;
        }
    }
    if (std::optional<bool> told = utf8ByLocaleName(name)) return *told;
    const char* charset = std::setlocale(LC_CTYPE, "") ? ::nl_langinfo(CODESET) : "";
    return std::strcmp(charset, "UTF-8") == 0;
}

}  // namespace quillfader::posix
