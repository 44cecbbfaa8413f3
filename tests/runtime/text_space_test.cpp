// Texts when memory runs out: operator new is replaced in this test program
// so that it can be made to fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "helpers/test_helpers.h"
#include "runtime/text.h"

namespace {
bool failAllocations = false;
}

void* operator new(std::size_t size) {
    if (failAllocations) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace quillfader {
namespace {

template <class Action>
int errorWithoutMemory(Action&& action) {
    return testing::errorOf([&] {
        failAllocations = true;
        try {
            action();
        } catch (...) {
            failAllocations = false;
            throw;
        }
        failAllocations = false;
    });
}

TEST(TextSpace, NewTextsRaiseOutOfStringSpace) {
    const Text longer(100, 'a');  // beyond the short-string buffer
    const Text blankFirst = " " + longer;
    EXPECT_EQ(errorWithoutMemory([&] { makeText(longer); }), 14);
    EXPECT_EQ(errorWithoutMemory([&] { joinText(longer, longer); }), 14);
    EXPECT_EQ(errorWithoutMemory([&] { takeFrom(longer, 1, 99); }), 14);
    EXPECT_EQ(errorWithoutMemory([&] { trimLeadingBlanks(blankFirst); }), 14);
    // Joining beyond 32767 bytes is refused before any room is asked for.
    const Text big(32767, 'b');
    EXPECT_EQ(errorWithoutMemory([&] { joinText(big, "c"); }), 5);
}

}  // namespace
}  // namespace quillfader
