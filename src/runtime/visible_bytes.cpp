#include "runtime/visible_bytes.h"

namespace quillfader {

std::string visibleBytes(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(bytes.size());
    for (char c : bytes) {
        if (isControlByte(c)) {
            auto byte = static_cast<unsigned char>(c);
            shown += "\\x";
            shown += digits[byte >> 4];
            shown += digits[byte & 0xF];
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace quillfader
