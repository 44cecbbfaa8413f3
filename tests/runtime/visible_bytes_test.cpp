#include "runtime/visible_bytes.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace quillfader {
namespace {

// Every byte value: the controls of C0, DEL and C1 come out as four printable
// characters, every other byte as it is.
TEST(VisibleBytes, EveryControlByteIsWrittenOutAndNothingElse) {
    for (int code = 0; code < 256; ++code) {
        const char byte = static_cast<char>(code);
        const bool control = code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F);
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", code);
        EXPECT_EQ(visibleBytes(std::string(1, byte)), control ? escaped : std::string(1, byte))
            << code;
    }
    EXPECT_EQ(visibleBytes("a\x1b]2;T\x07\x1b[31mb"), "a\\x1b]2;T\\x07\\x1b[31mb");
    EXPECT_EQ(visibleBytes(std::string("\0z", 2)), "\\x00z");
}

}  // namespace
}  // namespace quillfader
