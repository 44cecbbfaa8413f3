/*
 * Turns the bytes a terminal sends into PC key presses, one for each call of next. The front byte
 * chooses between a plain character and an escape sequence, and the take functions remove what
 * they use from the shared buffer. A sequence that is still incomplete stays there for a later
 * call, unless noMoreComing says that the wait is over; then it is settled with what has arrived.
 */
#include "console/ansi_key_decoder.h"

#include <string>

#include "console/pc_keyboard.h"

namespace quillfader {
namespace {

constexpr unsigned char esc = 0x1B;

// xterm's modifier parameter: 1 + (Shift 1 | Alt 2 | Ctrl 4).
Modifier modifierOf(int parameter) {
    // Parameter 6 gives 5, which is Shift and Ctrl. An absent parameter arrives as 0 and, like 1,
    // means no modifier.
    int bits = parameter > 1 ? parameter - 1 : 0;
    return strongestModifier(bits & 1, bits & 4, bits & 2);
}

// The keys a sequence names by its final byte: ESC [ 1 ; m A and ESC O A.
std::optional<PcKey> keyOfFinal(unsigned char final) {
    switch (final) {
        case 'A':
            return PcKey::Up;
        case 'B':
            return PcKey::Down;
        case 'C':
            return PcKey::Right;
        case 'D':
            return PcKey::Left;
        case 'H':
            return PcKey::Home;
        case 'F':
            return PcKey::End;
        case 'P':
            return PcKey::F1;
        case 'Q':
            return PcKey::F2;
        case 'R':
            return PcKey::F3;
        case 'S':
            return PcKey::F4;
        default:
            return std::nullopt;
    }
}

// The keys a sequence names by its number: ESC [ n ; m ~.
std::optional<PcKey> keyOfNumber(int number) {
    static constexpr std::pair<int, PcKey> numbers[] = {
        {1, PcKey::Home}, {7, PcKey::Home}, {2, PcKey::Insert}, {3, PcKey::Delete},
        {4, PcKey::End},  {8, PcKey::End},  {5, PcKey::PageUp}, {6, PcKey::PageDown},
        {11, PcKey::F1},  {12, PcKey::F2},  {13, PcKey::F3},    {14, PcKey::F4},
        {15, PcKey::F5},  {17, PcKey::F6},  {18, PcKey::F7},    {19, PcKey::F8},
        {20, PcKey::F9},  {21, PcKey::F10}, {23, PcKey::F11},   {24, PcKey::F12},
    };
    for (auto [n, key] : numbers)
        if (n == number) return key;
    return std::nullopt;
}

// The first two numbers of a sequence's parameters; nothing when they hold
// anything but digits and semicolons.
std::optional<std::pair<int, int>> numbersOf(const std::string& parameters) {
    // "1;5" gives 1 and 5, and an empty string gives 0 and 0; numbers after the second are read
    // past.
    int numbers[2] = {0, 0};
    std::size_t at = 0;
    for (char c : parameters) {
        if (c == ';') {
            ++at;
        } else if (c < '0' || c > '9') {
            return std::nullopt;
        } else if (at < 2) {
            numbers[at] = numbers[at] * 10 + (c - '0');
        }
    }
    return std::pair{numbers[0], numbers[1]};
}

std::optional<KeyPress> csiKey(const std::string& parameters, unsigned char final) {
    auto numbers = numbersOf(parameters);
    if (!numbers) return std::nullopt;
    Modifier modifier = modifierOf(numbers->second);
    // The final Z itself means Shift+Tab, so the modifier parameter is not consulted.
    if (final == 'Z') return pcKeyPress(PcKey::Tab, Modifier::Shift);
    auto key = final == '~' ? keyOfNumber(numbers->first) : keyOfFinal(final);
    if (!key) return std::nullopt;
    return pcKeyPress(*key, modifier);
}

}  // namespace

std::optional<KeyPress> AnsiKeyDecoder::next(bool noMoreComing) {
    // A step with neither a key nor a wait has consumed a sequence without a known key, so the
    // loop goes on to the next bytes. Every step that does not wait removes at least one byte,
    // which ends the loop.
    while (!bytes_.empty()) {
        Step step = bytes_.front() == esc ? takeEscape(noMoreComing) : takeCharacter();
        if (step.key) return step.key;
        if (step.waiting) return std::nullopt;
    }
    return std::nullopt;
}

void AnsiKeyDecoder::drop(std::size_t count) {
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<long>(count));
}

AnsiKeyDecoder::Step AnsiKeyDecoder::takeCharacter() {
    unsigned char c = bytes_.front();
    bytes_.pop_front();
    if (c == 0x7F) return {KeyPress{0x08, 0}};     // Backspace
    if (c == 0x00) return {KeyPress{0x00, 0x03}};  // Ctrl+@
    return {KeyPress{c, 0}};
}

AnsiKeyDecoder::Step AnsiKeyDecoder::takeEscape(bool noMoreComing) {
    // A lone ESC may be the Escape key or the start of a sequence; only the end of the wait
    // decides it.
    if (bytes_.size() == 1) {
        if (!noMoreComing) return {std::nullopt, true};
        bytes_.pop_front();
        return {pcKeyPress(PcKey::Escape, Modifier::None)};
    }
    switch (bytes_[1]) {
        case '[':
            return takeCsi(noMoreComing);
        case 'O':
            return takeSs3(noMoreComing);
        case esc:
            // Only the first ESC goes, as the second may begin a sequence: ESC ESC [ A gives
            // Escape and then Up.
            bytes_.pop_front();
            return {pcKeyPress(PcKey::Escape, Modifier::None)};
        default: {
            char c = static_cast<char>(bytes_[1]);
            drop(2);
            return {altKeyPress(c)};
        }
    }
}

AnsiKeyDecoder::Step AnsiKeyDecoder::takeCsi(bool noMoreComing) {
    // Starts after ESC and [, and looks for the final byte, from 40h to 7Eh, that closes the
    // sequence.
    std::size_t end = 2;
    while (end < bytes_.size() && !(bytes_[end] >= 0x40 && bytes_[end] <= 0x7E)) ++end;
    if (end == bytes_.size()) {
        if (!noMoreComing) return {std::nullopt, true};
        // The unfinished sequence is dropped whole, or its remaining bytes would come out as typed
        // characters.
        bytes_.clear();
        return {};
    }
    std::string parameters(bytes_.begin() + 2, bytes_.begin() + static_cast<long>(end));
    auto key = csiKey(parameters, bytes_[end]);
    // The sequence is removed even when it names no known key; the final byte was read before
    // this, as the drop shifts the buffer.
    drop(end + 1);
    return {key};
}

// ESC O and a final byte; with nothing after the O for good, Alt+O.
AnsiKeyDecoder::Step AnsiKeyDecoder::takeSs3(bool noMoreComing) {
    if (bytes_.size() < 3) {
        if (!noMoreComing) return {std::nullopt, true};
        drop(2);
        return {altKeyPress('O')};
    }
    unsigned char final = bytes_[2];
    drop(3);
    // Empty parameters read as 0 and 0, so these keys come without a modifier.
    return {csiKey("", final)};
}

}  // namespace quillfader
