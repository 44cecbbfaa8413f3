/*
 * Checks the conversions between text and numbers: readNumber from text to double, roundToInt32
 * from double to a 32-bit integer, and numberText with printedNumberText back to text. Most cases
 * are table rows holding an input, the expected value and an error number, where 0 means nothing
 * is raised. The value is compared only in rows without an error. Exact comparison of doubles is
 * intended, since readNumber must give the nearest one.
 */
#include "runtime/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "helpers/test_helpers.h"

namespace quillfader {
namespace {

using testing::errorOf;

// Rows are named by their index because the inputs contain blanks and signs that test names may
// not hold.
const auto byIndex = [](const auto& info) { return std::to_string(info.index); };

struct ReadCase {
    const char* text;
    double value;
    int error = 0;
    friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << "<" << c.text << ">"; }
};

class ReadNumberTable : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadNumberTable, ReadsValueOrRaises) {
    const ReadCase& c = GetParam();
    double got = 0;
    EXPECT_EQ(errorOf([&] { got = readNumber(c.text); }), c.error) << "text <" << c.text << ">";
    if (c.error == 0) {
        EXPECT_EQ(got, c.value) << "text <" << c.text << ">";
    }
}

// Blanks and line breaks are skipped even between digits, so "12 34" is 1234. The first character
// that cannot continue the number ends it without an error, so "1,5" is 1 and "abc" is 0.
INSTANTIATE_TEST_SUITE_P(
    Decimal, ReadNumberTable,
    ::testing::Values(ReadCase{"", 0}, ReadCase{"   ", 0}, ReadCase{"abc", 0}, ReadCase{"-", 0},
                      ReadCase{" 12", 12}, ReadCase{"1 2", 12}, ReadCase{"12abc", 12},
                      ReadCase{"+12", 12}, ReadCase{"12 34", 1234}, ReadCase{"1,5", 1},
                      ReadCase{"- 5", -5}, ReadCase{"-5", -5}, ReadCase{"2.5", 2.5},
                      ReadCase{".5", 0.5}, ReadCase{"5.", 5}, ReadCase{"1.2.3", 1.2},
                      ReadCase{"\t\n 7", 7}, ReadCase{"1\r\n2", 12}, ReadCase{"\r7", 7},
                      ReadCase{"0.05", 0.05}, ReadCase{"000123", 123}, ReadCase{"0.1", 0.1},
                      ReadCase{"123456789012345678", 123456789012345678.0},
                      // digits past the 18th count as zeros before the point ...
                      ReadCase{"1234567890123456789", 1234567890123456780.0},
                      // ... and are dropped after it
                      ReadCase{"0.1234567890123456789", 0.123456789012345678}),
    byIndex);

// D works like E, and an exponent without digits counts as none. Too large a result raises 6 while
// too small a one becomes 0, and a zero in front stays 0 however large its exponent.
INSTANTIATE_TEST_SUITE_P(
    Exponent, ReadNumberTable,
    ::testing::Values(ReadCase{"1E3", 1000}, ReadCase{"1e3", 1000}, ReadCase{"1D3", 1000},
                      ReadCase{"1E+3", 1000}, ReadCase{"1 E 3", 1000}, ReadCase{"1E-3", 0.001},
                      ReadCase{"1E", 1}, ReadCase{"12e", 12}, ReadCase{"1E400", 0, 6},
                      ReadCase{"1E-400", 0}, ReadCase{"0E999999999999", 0},
                      ReadCase{"1E99999999999999999999", 0, 6},
                      ReadCase{"1.7976931348623157E308", std::numeric_limits<double>::max()},
                      // the largest finite double itself is too large
                      ReadCase{"1.79769313486231571E308", 0, 6},
                      ReadCase{"4.9E-324", std::numeric_limits<double>::denorm_min()}),
    byIndex);

// Without a mark, a value that fits 16 bits is read as signed, so &HFFFF is -1; a closing & makes
// it 65535. A leading & without a letter means octal, so "&18" stops at the 8 and gives 1. Blanks
// end the digits here, unlike in decimal numbers: "&H1 0" is 1.
INSTANTIATE_TEST_SUITE_P(
    Radix, ReadNumberTable,
    ::testing::Values(ReadCase{"&H1F", 31}, ReadCase{"&h1f", 31}, ReadCase{"&O17", 15},
                      ReadCase{"&17", 15}, ReadCase{"&HFFFF", -1}, ReadCase{"&H8000", -32768},
                      ReadCase{"&HFFFF&", 65535}, ReadCase{"&H10000", 65536},
                      ReadCase{"&H1F G", 31}, ReadCase{"&H", 0}, ReadCase{"& H1F", 0},
                      ReadCase{"&HFFFFFFFF", -1}, ReadCase{"&H-1", -1}, ReadCase{"&18", 1},
                      ReadCase{" &H10", 16}, ReadCase{"&H1 0", 1}, ReadCase{"&H100000000", 0},
                      ReadCase{"&H100000000%", 0, 13}),
    byIndex);

// The marks % and & demand a whole number within 16 or 32 signed bits and raise 13 otherwise, even
// where plain overflow would give 6, as in "1E400%". An exponent is refused as well: "1E2%" raises
// 13 although 100 would fit.
INSTANTIATE_TEST_SUITE_P(
    TypeMark, ReadNumberTable,
    ::testing::Values(ReadCase{"5%", 5}, ReadCase{"40000%", 0, 13}, ReadCase{"1.5%", 0, 13},
                      ReadCase{"%", 0, 13}, ReadCase{"3000000000&", 0, 13},
                      ReadCase{"2147483647&", 2147483647}, ReadCase{"-32768%", -32768},
                      ReadCase{"32768%", 0, 13}, ReadCase{"2.5!", 2.5}, ReadCase{"2.5#", 2.5},
                      ReadCase{"12 %", 12}, ReadCase{"1E400%", 0, 13}, ReadCase{"1E2%", 0, 13},
                      ReadCase{"&HFFFF%", -1}, ReadCase{"&HFFFFFFFF&", 0, 13},
                      ReadCase{"12345678901234567890%", 0, 13}),
    byIndex);

Text spaced(const char* head, std::size_t blanks, const char* tail) {
    return Text(head).append(blanks, ' ').append(tail);
}

TEST(ReadNumber, LooksAtNoMoreThan255Characters) {
    // The window counts from the first character that decides the form; the
    // blanks skipped in front of it do not count.
    EXPECT_EQ(readNumber(spaced("", 300, "7")), 7);
    // One digit and 254 blanks fill the 255 characters, so the 2 is the 256th and is not read.
    // With one blank fewer it is the 255th and joins the number.
    EXPECT_EQ(readNumber(spaced("1", 254, "2")), 1);
    EXPECT_EQ(readNumber(spaced("1", 253, "2")), 12);
    EXPECT_EQ(readNumber(spaced(" \t1", 253, "2")), 12);
    // A mark beyond the window is not seen.
    EXPECT_EQ(readNumber(spaced("1.5", 252, "%")), 1.5);
    // Here the mark is the 255th character, so it is seen, and 1.5 is not a whole number.
    EXPECT_EQ(errorOf([] { readNumber(spaced("1.5", 251, "%")); }), 13);
    // The prefix counts towards the window too, which closes among the zeros, well before the
    // final 1.
    EXPECT_EQ(readNumber(Text("&H").append(255, '0').append("1")), 0);
}

TEST(ReadNumber, IsTheNearestDouble) {
    // Above 2^53 doubles are two apart, so this value lies midway between ...992 and ...994, and
    // the next one midway between ...994 and ...996. Both go to the neighbour with the even
    // significand.
    EXPECT_EQ(readNumber("9007199254740993"), 9007199254740992.0);  // a tie goes to even
    EXPECT_EQ(readNumber("9007199254740995"), 9007199254740996.0);
    EXPECT_EQ(readNumber("3000000000"), 3000000000.0);
}

struct RoundCase {
    double value;
    std::int32_t rounded;
    int error = 0;
    friend void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.value; }
};

class RoundTable : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundTable, RoundsHalvesToEvenWithinInt32) {
    const RoundCase& c = GetParam();
    std::int32_t got = 0;
    EXPECT_EQ(errorOf([&] { got = roundToInt32(c.value); }), c.error) << c.value;
    if (c.error == 0) {
        EXPECT_EQ(got, c.rounded) << c.value;
    }
}

// The range is tested on the rounded value: 2147483647.5 would round to 2147483648 and raises 6,
// while -2147483648.5 rounds to the even -2147483648 and fits. NaN and the infinities raise 6 as
// well.
INSTANTIATE_TEST_SUITE_P(
    Edges, RoundTable,
    ::testing::Values(RoundCase{0.5, 0}, RoundCase{1.5, 2}, RoundCase{2.5, 2}, RoundCase{3.5, 4},
                      RoundCase{-0.5, 0}, RoundCase{-1.5, -2}, RoundCase{-2.5, -2},
                      RoundCase{-2.6, -3}, RoundCase{2.4999, 2}, RoundCase{1e300, 0, 6},
                      RoundCase{2147483647.0, 2147483647}, RoundCase{2147483647.5, 0, 6},
                      RoundCase{-2147483648.0, INT32_MIN}, RoundCase{-2147483648.5, INT32_MIN},
                      RoundCase{-2147483649.0, 0, 6}, RoundCase{3000000000.0, 0, 6},
                      RoundCase{std::numeric_limits<double>::infinity(), 0, 6},
                      RoundCase{-std::numeric_limits<double>::infinity(), 0, 6},
                      RoundCase{std::numeric_limits<double>::quiet_NaN(), 0, 6}),
    byIndex);

// A blank stands where a minus sign would go, so 7 and -1 both take two characters.
TEST(NumberText, HasSignCharacterAndPrintedFormATrailingBlank) {
    EXPECT_EQ(numberText(0), " 0");
    EXPECT_EQ(numberText(7), " 7");
    EXPECT_EQ(numberText(-1), "-1");
    EXPECT_EQ(numberText(-12), "-12");
    EXPECT_EQ(numberText(INT32_MIN), "-2147483648");
    EXPECT_EQ(numberText(INT32_MAX), " 2147483647");
    EXPECT_EQ(printedNumberText(5), " 5 ");
    // The first blank before the slash is the trailing one of the printed form, and the second
    // after it is the sign place of 3.
    EXPECT_EQ(printedNumberText(1) + " / " + numberText(3), " 1  /  3");
}

}  // namespace
}  // namespace quillfader
