#include "runtime/text.h"

#include <gtest/gtest.h>

#include "helpers/test_helpers.h"

namespace quillfader {
namespace {

using testing::errorOf;

TEST(TakeParts, CountsAndStarts) {
    EXPECT_EQ(takeFirst("abc", 5), "abc");
    EXPECT_EQ(takeFirst("abc", 0), "");
    EXPECT_EQ(takeFirst("abc", 2), "ab");
    EXPECT_EQ(takeFrom("OldName=", 9, 999), "");
    EXPECT_EQ(takeFrom("abc", 2, 999), "bc");
    EXPECT_EQ(takeFrom("abcdef", 2, 3), "bcd");
    EXPECT_EQ(takeFrom("abc", 2, 0), "");
}

TEST(TakeParts, RefusesNegativeCountsAndStartsBelowOne) {
    EXPECT_EQ(errorOf([] { takeFirst("abc", -1); }), 5);
    EXPECT_EQ(errorOf([] { takeFrom("abc", 0, 1); }), 5);
    EXPECT_EQ(errorOf([] { takeFrom("abc", 1, -1); }), 5);
    EXPECT_EQ(errorOf([] { takeFrom("", 0, 0); }), 5);
}

TEST(TrimBlanks, OnlyByte20hIsABlank) {
    EXPECT_EQ(trimLeadingBlanks(trimTrailingBlanks("  a b  ")), "a b");
    EXPECT_EQ(trimLeadingBlanks("\t x"), "\t x");
    EXPECT_EQ(trimTrailingBlanks("x\r "), "x\r");
    EXPECT_EQ(trimTrailingBlanks("   "), "");
    EXPECT_EQ(trimLeadingBlanks("   "), "");
    EXPECT_EQ(trimLeadingBlanks(""), "");
}

TEST(Codes, CharOfCode) {
    EXPECT_EQ(charOfCode(0), Text(1, '\0'));
    EXPECT_EQ(charOfCode(255), "\xFF");
    EXPECT_EQ(errorOf([] { charOfCode(256); }), 5);
    EXPECT_EQ(errorOf([] { charOfCode(-1); }), 5);
}

TEST(JoinText, UpTo32767Bytes) {
    Text a(32000, 'a'), b(767, 'b');
    EXPECT_EQ(joinText(a, b).size(), 32767u);
    EXPECT_EQ(errorOf([&] { joinText(a, b + "b"); }), 5);
}

TEST(TextEquals, LengthAndBytesCount) {
    EXPECT_TRUE(textEquals("", ""));
    EXPECT_FALSE(textEquals("OldName=", "OldName= "));
    EXPECT_FALSE(textEquals("a", "A"));
    EXPECT_TRUE(textEquals(Text("a\0", 2), Text("a\0", 2)));
}

}  // namespace
}  // namespace quillfader
