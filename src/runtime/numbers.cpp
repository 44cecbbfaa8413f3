#include "runtime/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "runtime/run_error.h"

namespace quillfader {
namespace {

// How many characters a reading looks at, from the one that decides its form.
constexpr std::size_t readingWindow = 255;
constexpr std::size_t significantDigits = 18;

bool isDigitOf(int c, int radix) {
    if (c >= '0' && c <= '7') return true;
    if (radix == 8) return false;
    return (c >= '8' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int digitValue(int c) {
    if (c <= '9') return c - '0';
    return (c | 0x20) - 'a' + 10;
}

void checkTypeMark(int mark, bool isInteger, bool fits16, bool fits32, Where where) {
    if ((mark == '%' && !(isInteger && fits16)) || (mark == '&' && !(isInteger && fits32)))
        throw RunError(err::TypeMismatch, where);
}

// Reads a text with only blanks, tabs, line feeds and carriage returns to skip
// anywhere inside it, within the reading window.
class DecimalCursor {
  public:
    DecimalCursor(const Text& text, std::size_t from)
        : text_(text), at_(from), end_(std::min(text.size(), from + readingWindow)) {}

    // The next character that counts, or -1 past the window.
    int peek() {
        while (at_ < end_ && isIgnored(text_[at_])) ++at_;
        return at_ < end_ ? static_cast<unsigned char>(text_[at_]) : -1;
    }
    void take() { ++at_; }

  private:
    static bool isIgnored(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    const Text& text_;
    std::size_t at_;
    std::size_t end_;
};

// A decimal number as read: digits x 10^exponent, with at most 18 digits kept.
struct Decimal {
    bool negative = false;
    std::string digits;
    long exponent = 0;
    bool anyDigit = false;
    bool point = false;
    bool exponentLetter = false;

    // An integer text has no point and no exponent.
    bool isInteger() const { return anyDigit && !point && !exponentLetter; }
};

// A "+" or "-"; true for "-".
bool readSign(DecimalCursor& in) {
    int c = in.peek();
    if (c != '+' && c != '-') return false;
    in.take();
    return c == '-';
}

void keepDigit(Decimal& number, char c) {
    if (number.digits.empty() && c == '0') {
        if (number.point) --number.exponent;
    } else if (number.digits.size() < significantDigits) {
        number.digits.push_back(c);
        if (number.point) --number.exponent;
    } else if (!number.point) {
        ++number.exponent;  // an uncounted digit before the point still scales
    }
}

// The digits, with at most one point among them.
void readSignificand(DecimalCursor& in, Decimal& number) {
    for (int c = in.peek();; c = in.peek()) {
        if (c >= '0' && c <= '9') {
            number.anyDigit = true;
            keepDigit(number, static_cast<char>(c));
        } else if (c == '.' && !number.point) {
            number.point = true;
        } else {
            return;
        }
        in.take();
    }
}

// "E", "e", "D" or "d", then a signed exponent that scales the number.
void readExponent(DecimalCursor& in, Decimal& number) {
    int c = in.peek();
    if (c != 'E' && c != 'e' && c != 'D' && c != 'd') return;
    number.exponentLetter = true;
    in.take();
    bool negative = readSign(in);
    long written = 0;
    for (c = in.peek(); c >= '0' && c <= '9'; c = in.peek()) {
        if (written < 1'000'000) written = written * 10 + (c - '0');  // beyond any double
        in.take();
    }
    number.exponent += negative ? -written : written;
}

// An integer text has no exponent, so its digits fit 64 bits unless more than
// 18 of them scaled the value up.
void checkDecimalTypeMark(int mark, const Decimal& number, Where where) {
    bool isInteger = number.isInteger();
    bool small = number.exponent == 0;
    long long integer =
        isInteger && small && !number.digits.empty() ? std::stoll(number.digits) : 0;
    if (number.negative) integer = -integer;
    checkTypeMark(mark, isInteger, small && integer >= -32768 && integer <= 32767,
                  small && integer >= INT32_MIN && integer <= INT32_MAX, where);
}

double valueOf(const Decimal& number, Where where) {
    if (number.digits.empty()) return 0.0;
    // The largest finite double is 179769313486231570.8... x 10^291: compare
    // exactly on the 18-digit significand.
    const std::string& digits = number.digits;
    std::string padded = digits + std::string(significantDigits - digits.size(), '0');
    long scale = number.exponent - static_cast<long>(significantDigits - digits.size());
    if (scale > 291 || (scale == 291 && padded >= "179769313486231571"))
        throw RunError(err::Overflow, where);
    double magnitude =
        std::strtod((digits + "e" + std::to_string(number.exponent)).c_str(), nullptr);
    return number.negative ? -magnitude : magnitude;
}

double readDecimal(const Text& text, std::size_t from, Where where) {
    DecimalCursor in(text, from);
    Decimal number;
    number.negative = readSign(in);
    readSignificand(in, number);
    readExponent(in, number);
    checkDecimalTypeMark(in.peek(), number, where);
    return valueOf(number, where);
}

double readRadix(const Text& text, std::size_t from, Where where) {
    int radix = 8;
    std::size_t at = from;
    if (at < text.size() && (text[at] == 'H' || text[at] == 'h')) {
        radix = 16;
        ++at;
    } else if (at < text.size() && (text[at] == 'O' || text[at] == 'o')) {
        ++at;
    }
    std::size_t end = std::min(text.size(), at + readingWindow);
    bool negative = false;
    if (at < end && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    std::uint64_t low32 = 0;  // the unsigned value modulo 2^32
    bool huge = false;        // the unsigned value reached 2^32
    for (; at < end && isDigitOf(static_cast<unsigned char>(text[at]), radix); ++at) {
        std::uint64_t next =
            low32 * static_cast<unsigned>(radix) +
            static_cast<unsigned>(digitValue(static_cast<unsigned char>(text[at])));
        huge = huge || (next >> 32) != 0;
        low32 = next & 0xFFFF'FFFFu;
    }
    int ending = at < end ? static_cast<unsigned char>(text[at]) : -1;

    long long value = negative ? -static_cast<long long>(low32) : static_cast<long long>(low32);
    checkTypeMark(ending, true, !huge && value >= -32768 && value <= 65535,
                  !huge && value >= INT32_MIN && value <= INT32_MAX, where);
    if (!huge && value >= 0 && value <= 65535 && ending != '&')
        return static_cast<double>(static_cast<std::int16_t>(static_cast<std::uint16_t>(value)));
    return static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
}

}  // namespace

double readNumber(const Text& text, Where where) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n')) ++at;
    if (at < text.size() && text[at] == '&') return readRadix(text, at + 1, where);
    return readDecimal(text, at, where);
}

std::int32_t roundToInt32(double value, Where where) {
    if (!std::isfinite(value)) throw RunError(err::Overflow, where);
    // To the nearest, halves to even, as the default mode rounds: adding
    // 2^52 leaves no bits for a fraction. Larger magnitudes are whole
    // already. (Not std::nearbyint, whose library costs every run its load.)
    constexpr double whole = 4503599627370496.0;
    double rounded = value;
    if (value >= 0 && value < whole) rounded = (value + whole) - whole;
    if (value < 0 && value > -whole) rounded = -((whole - value) - whole);
    if (rounded < -2147483648.0 || rounded > 2147483647.0) throw RunError(err::Overflow, where);
    return static_cast<std::int32_t>(rounded);
}

char* putPrintedNumber(char* out, std::int32_t n) {
    *out = n < 0 ? '-' : ' ';
    const auto bits = static_cast<std::uint32_t>(n);
    const std::uint32_t magnitude = n < 0 ? 0u - bits : bits;
    char* end = std::to_chars(out + 1, out + printedNumberRoom - 1, magnitude).ptr;
    *end++ = ' ';
    return end;
}

Text numberText(std::int32_t n) {
    char bytes[printedNumberRoom];
    return Text(bytes, putPrintedNumber(bytes, n) - 1);  // without the blank
}

Text printedNumberText(std::int32_t n) {
    char bytes[printedNumberRoom];
    return Text(bytes, putPrintedNumber(bytes, n));
}

}  // namespace quillfader
