#include "console/pc_keyboard.h"

#include <array>
#include <string_view>

namespace quillfader {
namespace {

KeyPress extended(int scan) {
    return {0, static_cast<std::uint8_t>(scan)};
}

// Scan codes by modifier, in the order of the Modifier enumeration.
using Scans = std::array<std::uint8_t, 4>;

// F1 and F11 by modifier; the keys after them count on from there.
constexpr Scans f1Scans = {0x3B, 0x54, 0x5E, 0x68};
constexpr Scans f11Scans = {0x85, 0x87, 0x89, 0x8B};

int functionKeyScan(PcKey key, std::size_t modifier) {
    const int n = static_cast<int>(key) - static_cast<int>(PcKey::F1);
    return n < 10 ? f1Scans[modifier] + n : f11Scans[modifier] + n - 10;
}

// Shift leaves the cursor and editing keys as they are.
constexpr std::array<Scans, 10> padScans = {{
    {0x47, 0x47, 0x77, 0x97},  // Home
    {0x48, 0x48, 0x8D, 0x98},  // Up
    {0x49, 0x49, 0x84, 0x99},  // Page Up
    {0x4B, 0x4B, 0x73, 0x9B},  // Left
    {0x4D, 0x4D, 0x74, 0x9D},  // Right
    {0x4F, 0x4F, 0x75, 0x9F},  // End
    {0x50, 0x50, 0x91, 0xA0},  // Down
    {0x51, 0x51, 0x76, 0xA1},  // Page Down
    {0x52, 0x52, 0x92, 0xA2},  // Insert
    {0x53, 0x53, 0x93, 0xA3},  // Delete
}};

bool recognisedScan(int scan) {
    return scan == 0x03 || scan == 0x0F || (scan >= 0x10 && scan <= 0x19) ||
           (scan >= 0x1E && scan <= 0x26) || (scan >= 0x2C && scan <= 0x32) ||
           (scan >= 0x3B && scan <= 0x44) || (scan >= 0x47 && scan <= 0x49) || scan == 0x4B ||
           scan == 0x4D || (scan >= 0x4F && scan <= 0x8C);
}

}  // namespace

Modifier strongestModifier(bool shift, bool ctrl, bool alt) {
    if (alt) return Modifier::Alt;
    if (ctrl) return Modifier::Ctrl;
    if (shift) return Modifier::Shift;
    return Modifier::None;
}

std::optional<KeyPress> pcKeyPress(PcKey key, Modifier modifier) {
    const auto m = static_cast<std::size_t>(modifier);
    switch (key) {
        case PcKey::F1:
        case PcKey::F2:
        case PcKey::F3:
        case PcKey::F4:
        case PcKey::F5:
        case PcKey::F6:
        case PcKey::F7:
        case PcKey::F8:
        case PcKey::F9:
        case PcKey::F10:
        case PcKey::F11:
        case PcKey::F12:
            return extended(functionKeyScan(key, m));
        case PcKey::Home:
        case PcKey::Up:
        case PcKey::PageUp:
        case PcKey::Left:
        case PcKey::Right:
        case PcKey::End:
        case PcKey::Down:
        case PcKey::PageDown:
        case PcKey::Insert:
        case PcKey::Delete:
            return extended(
                padScans[static_cast<std::size_t>(key) - static_cast<std::size_t>(PcKey::Home)][m]);
        case PcKey::Tab:
            if (modifier == Modifier::Shift) return extended(0x0F);
            return std::nullopt;
        case PcKey::Escape:
            return KeyPress{0x1B, 0x01};
    }
    return std::nullopt;
}

std::optional<KeyPress> altKeyPress(char c) {
    static constexpr std::string_view rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static constexpr int firsts[] = {0x10, 0x1E, 0x2C};
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (int r = 0; r < 3; ++r)
        if (auto at = rows[r].find(c); at != std::string_view::npos)
            return extended(firsts[r] + static_cast<int>(at));
    if (c >= '1' && c <= '9') return extended(0x78 + (c - '1'));
    if (c == '0') return extended(0x81);
    if (c == '-') return extended(0x82);
    if (c == '=') return extended(0x83);
    return std::nullopt;
}

Text keyText(KeyPress key) {
    switch (key.character) {
        case 0x00:
        case 0xE0:
        case 0xF0:
            // The extended keys; Ctrl+Break is 00h with scan code 00h.
            if (recognisedScan(key.scan)) return Text{'\0', static_cast<char>(key.scan)};
            return Text();
        case 0xFD:
            return Text();
        default:
            return Text(1, static_cast<char>(key.character));
    }
}

}  // namespace quillfader
