// Feeds arbitrary texts to the number reading and its rounding.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "runtime/numbers.h"
#include "runtime/run_error.h"

// A text must either be refused with error 6 or 13 or give a finite number.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillfader;
    if (size > maxTextLength) return 0;
    Text text(reinterpret_cast<const char*>(data), size);
    double value = 0;
    try {
        value = readNumber(text);
    } catch (const RunError& error) {
        if (error.number() != 6 && error.number() != 13) std::abort();
        return 0;
    }
    if (!std::isfinite(value)) std::abort();
    // Only the first 255 characters after the leading blanks count.
    std::size_t lead = text.find_first_not_of(" \t\n");
    // The cut keeps 300 characters after the blanks, more than the 255 that count, so the value
    // must not change. With 2 blanks the cut is at 302. An error on the shorter text alone is a
    // difference too.
    if (lead != Text::npos && text.size() > lead + 300) {
        try {
            if (readNumber(text.substr(0, lead + 300)) != value) std::abort();
        } catch (const RunError&) {
            std::abort();
        }
    }
    try {
        std::int32_t rounded = roundToInt32(value);
        // Half a unit is allowed either way, so this does not fix how ties such as 2.5 are
        // rounded.
        if (std::fabs(static_cast<double>(rounded) - value) > 0.5) std::abort();
    } catch (const RunError& error) {
        if (error.number() != 6) std::abort();
        // Error 6 is accepted only at the edge of the 32-bit range or beyond; a smaller value has
        // to be rounded.
        if (std::fabs(value) < 2147483647.0) std::abort();
    }
    return 0;
}
