#include "console/ansi_key_decoder.h"

#include <array>
#include <cctype>
#include <string>

namespace quillfader {
namespace {

constexpr unsigned char esc = 0x1B;

enum class Modifier { None, Shift, Alt, Ctrl };

// xterm's modifier parameter: 1 + (Shift 1 | Alt 2 | Ctrl 4).
Modifier modifierOf(int parameter) {
    int bits = parameter > 1 ? parameter - 1 : 0;
    if (bits & 4) return Modifier::Ctrl;
    if (bits & 2) return Modifier::Alt;
    if (bits & 1) return Modifier::Shift;
    return Modifier::None;
}

// F1 to F12.
int functionKeyScan(int n, Modifier modifier) {
    static constexpr std::array<int, 4> low{0x3B, 0x54, 0x68, 0x5E};   // F1: none, Shift, Alt, Ctrl
    static constexpr std::array<int, 4> high{0x85, 0x87, 0x8B, 0x89};  // F11
    int m = static_cast<int>(modifier);
    return n <= 10 ? low[m] + n - 1 : high[m] + n - 11;
}

enum class Pad { Home, Up, PageUp, Left, Right, End, Down, PageDown, Insert, Delete };

int padScan(Pad key, Modifier modifier) {
    static constexpr std::array<int, 10> plain{0x47, 0x48, 0x49, 0x4B, 0x4D,
                                               0x4F, 0x50, 0x51, 0x52, 0x53};
    static constexpr std::array<int, 10> ctrl{0x77, 0x8D, 0x84, 0x73, 0x74,
                                              0x75, 0x91, 0x76, 0x92, 0x93};
    static constexpr std::array<int, 10> alt{0x97, 0x98, 0x99, 0x9B, 0x9D,
                                             0x9F, 0xA0, 0xA1, 0xA2, 0xA3};
    auto i = static_cast<std::size_t>(key);
    if (modifier == Modifier::Ctrl) return ctrl[i];
    if (modifier == Modifier::Alt) return alt[i];
    return plain[i];
}

// The scan code of Alt with a letter or digit; 0 for anything else.
int altScan(unsigned char c) {
    static const std::string rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static constexpr int firsts[] = {0x10, 0x1E, 0x2C};
    c = static_cast<unsigned char>(std::tolower(c));
    for (int r = 0; r < 3; ++r)
        if (auto at = rows[r].find(static_cast<char>(c)); at != std::string::npos)
            return firsts[r] + static_cast<int>(at);
    if (c >= '1' && c <= '9') return 0x78 + (c - '1');
    if (c == '0') return 0x81;
    if (c == '-') return 0x82;
    if (c == '=') return 0x83;
    return 0;
}

// A CSI sequence: its numeric parameters and final byte.
int csiScan(const std::string& parameters, unsigned char final) {
    int first = 0, second = 0, *into = &first;
    for (char c : parameters) {
        if (c == ';') {
            into = &second;
        } else if (c >= '0' && c <= '9') {
            *into = *into * 10 + (c - '0');
        } else {
            return 0;
        }
    }
    Modifier modifier = modifierOf(second);
    switch (final) {
        case 'A':
            return padScan(Pad::Up, modifier);
        case 'B':
            return padScan(Pad::Down, modifier);
        case 'C':
            return padScan(Pad::Right, modifier);
        case 'D':
            return padScan(Pad::Left, modifier);
        case 'H':
            return padScan(Pad::Home, modifier);
        case 'F':
            return padScan(Pad::End, modifier);
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            return functionKeyScan(final - 'P' + 1, modifier);
        case 'Z':
            return 0x0F;
        case '~':
            break;
        default:
            return 0;
    }
    switch (first) {
        case 1:
        case 7:
            return padScan(Pad::Home, modifier);
        case 2:
            return padScan(Pad::Insert, modifier);
        case 3:
            return padScan(Pad::Delete, modifier);
        case 4:
        case 8:
            return padScan(Pad::End, modifier);
        case 5:
            return padScan(Pad::PageUp, modifier);
        case 6:
            return padScan(Pad::PageDown, modifier);
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return functionKeyScan(first - 10, modifier);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return functionKeyScan(first - 11, modifier);
        case 23:
        case 24:
            return functionKeyScan(first - 12, modifier);
        default:
            return 0;
    }
}

KeyPress extended(int scan) {
    return {0, static_cast<std::uint8_t>(scan)};
}

}  // namespace

std::optional<KeyPress> AnsiKeyDecoder::next(bool noMoreComing) {
    while (!bytes_.empty()) {
        unsigned char first = bytes_.front();
        if (first != esc) {
            bytes_.pop_front();
            if (first == 0x7F) return KeyPress{0x08, 0};  // Backspace
            if (first == 0x00) return extended(0x03);     // Ctrl+@
            return KeyPress{first, 0};
        }
        if (bytes_.size() == 1) {
            if (!noMoreComing) return std::nullopt;
            bytes_.pop_front();
            return KeyPress{esc, 0};
        }
        unsigned char second = bytes_[1];
        if (second == '[') {
            std::size_t end = 2;
            while (end < bytes_.size() && !(bytes_[end] >= 0x40 && bytes_[end] <= 0x7E)) ++end;
            if (end == bytes_.size()) {
                if (!noMoreComing) return std::nullopt;
                bytes_.clear();
                return std::nullopt;
            }
            std::string parameters(bytes_.begin() + 2, bytes_.begin() + static_cast<long>(end));
            int scan = csiScan(parameters, bytes_[end]);
            bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<long>(end) + 1);
            if (scan) return extended(scan);
            continue;
        }
        if (second == 'O' && bytes_.size() >= 3) {
            unsigned char final = bytes_[2];
            bytes_.erase(bytes_.begin(), bytes_.begin() + 3);
            if (int scan = csiScan("", final)) return extended(scan);
            continue;
        }
        if (second == 'O' && !noMoreComing) return std::nullopt;
        if (second == esc) {
            bytes_.pop_front();
            return KeyPress{esc, 0};
        }
        bytes_.erase(bytes_.begin(), bytes_.begin() + 2);
        if (int scan = altScan(second)) return extended(scan);
    }
    return std::nullopt;
}

}  // namespace quillfader
