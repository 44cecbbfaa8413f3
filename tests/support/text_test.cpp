#include "support/text.h"

#include <gtest/gtest.h>

#include "helpers/test_helpers.h"

namespace quillfader {
namespace {

using testing::errorOf;

TEST(FindText, FirstPositionOrZero) {
    EXPECT_EQ(findText("abc", ""), 1);
    EXPECT_EQ(findText("", ""), 0);
    EXPECT_EQ(findText("ab", "abc"), 0);
    EXPECT_EQ(findText("ab-c-", "-"), 3);
    EXPECT_EQ(findText("aBc", "bc"), 0);
    EXPECT_EQ(findText(Text("x\0y", 3), Text("\0y", 2)), 2);
}

TEST(TakeParts, CountsAndStarts) {
    EXPECT_EQ(takeFirst("abc", 5), "abc");
    EXPECT_EQ(takeFirst("abc", 0), "");
    EXPECT_EQ(takeFirst("abc", 2), "ab");
    EXPECT_EQ(takeLast("abc", 0), "");
    EXPECT_EQ(takeLast("abc", 2), "bc");
    EXPECT_EQ(takeLast("abc", 9), "abc");
    EXPECT_EQ(takeFrom("OldName=", 9, 999), "");
    EXPECT_EQ(takeFrom("abc", 2, 999), "bc");
    EXPECT_EQ(takeFrom("abcdef", 2, 3), "bcd");
    EXPECT_EQ(takeFrom("abc", 2, 0), "");
}

TEST(TakeParts, RefusesNegativeCountsAndStartsBelowOne) {
    EXPECT_EQ(errorOf([] { takeFirst("abc", -1); }), 5);
    EXPECT_EQ(errorOf([] { takeLast("abc", -1); }), 5);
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

TEST(RepeatChar, UsesTheFirstByteOfTheFill) {
    EXPECT_EQ(repeatChar(3, "xy"), "xxx");
    EXPECT_EQ(repeatChar(0, "xy"), "");
    EXPECT_EQ(errorOf([] { repeatChar(0, ""); }), 5);
    EXPECT_EQ(errorOf([] { repeatChar(-1, "x"); }), 5);
    EXPECT_EQ(repeatChar(32767, "x").size(), 32767u);
}

TEST(Codes, OfFirstAndOfCode) {
    EXPECT_EQ(charOfCode(0), Text(1, '\0'));
    EXPECT_EQ(charOfCode(255), "\xFF");
    EXPECT_EQ(codeOfFirst("\xFFz"), 255);
    EXPECT_EQ(errorOf([] { charOfCode(256); }), 5);
    EXPECT_EQ(errorOf([] { charOfCode(-1); }), 5);
    EXPECT_EQ(errorOf([] { codeOfFirst(""); }), 5);
}

TEST(JoinText, UpTo32767Bytes) {
    Text a(32000, 'a'), b(767, 'b');
    EXPECT_EQ(textLength(joinText(a, b)), 32767);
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
