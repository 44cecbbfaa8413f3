#include "console/pc_console_keys.h"

#include "console/pc_keyboard.h"

namespace quillfader {
namespace {

// The console's virtual-key codes of the keys that need more than their
// character.
namespace vk {
constexpr std::uint16_t cancel = 0x03;  // Ctrl+Break
constexpr std::uint16_t tab = 0x09;
constexpr std::uint16_t escape = 0x1B;
constexpr std::uint16_t f1 = 0x70;
constexpr std::uint16_t f12 = 0x7B;
constexpr std::uint16_t minus = 0xBD;
constexpr std::uint16_t plus = 0xBB;  // the = key of the US keyboard
}  // namespace vk

constexpr std::pair<std::uint16_t, PcKey> padKeys[] = {
    {0x24, PcKey::Home},   {0x26, PcKey::Up},     {0x21, PcKey::PageUp}, {0x25, PcKey::Left},
    {0x27, PcKey::Right},  {0x23, PcKey::End},    {0x28, PcKey::Down},   {0x22, PcKey::PageDown},
    {0x2D, PcKey::Insert}, {0x2E, PcKey::Delete},
};

std::optional<PcKey> padKey(std::uint16_t virtualKey) {
    for (auto [code, key] : padKeys)
        if (code == virtualKey) return key;
    return std::nullopt;
}

// The character whose key the virtual key is, for Alt with it.
char altCharacter(std::uint16_t virtualKey) {
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
        return static_cast<char>(virtualKey);
    if (virtualKey == vk::minus) return '-';
    if (virtualKey == vk::plus) return '=';
    return 0;
}

}  // namespace

std::optional<KeyPress> translateConsoleKey(const ConsoleKeyEvent& event) {
    const std::uint16_t key = event.virtualKey;
    const Modifier modifier = strongestModifier(event.shift, event.ctrl, event.alt);
    if (key == vk::cancel) return KeyPress{0, 0};
    if (key >= vk::f1 && key <= vk::f12)
        return pcKeyPress(static_cast<PcKey>(static_cast<int>(PcKey::F1) + key - vk::f1), modifier);
    if (auto pad = padKey(key)) {
        KeyPress press = *pcKeyPress(*pad, modifier);
        if (event.enhanced) press.character = 0xE0;
        return press;
    }
    if (key == vk::tab && event.shift) return pcKeyPress(PcKey::Tab, Modifier::Shift);
    // Some consoles give it without its character.
    if (key == vk::escape) return pcKeyPress(PcKey::Escape, modifier);
    // Ctrl with Alt is AltGr, which gives the character of the key.
    if (event.alt && !event.ctrl)
        if (auto press = altKeyPress(altCharacter(key))) return press;
    if (event.character != 0)
        return KeyPress{event.character, static_cast<std::uint8_t>(event.scanCode)};
    return std::nullopt;
}

}  // namespace quillfader
