// The PC keyboard's answers for the keys that are not a plain character: the
// function keys, the cursor and editing keys, Shift+Tab, Escape and Alt with a
// letter or digit, and the text a key press gives the program. Every
// terminal's key translation takes its codes from here.
#pragma once

#include <optional>

#include "console/screen_terminal.h"
#include "runtime/text.h"

namespace quillfader {

enum class PcKey {
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Home,
    Up,
    PageUp,
    Left,
    Right,
    End,
    Down,
    PageDown,
    Insert,
    Delete,
    Tab,
    Escape,
};

// The one shift key that counts when several are held.
enum class Modifier { None, Shift, Ctrl, Alt };

// The PC keyboard's order: Alt before Ctrl before Shift.
Modifier strongestModifier(bool shift, bool ctrl, bool alt);

// The key press the key gives with the modifier; nothing where it gives the
// character of its key cap (Tab alone and with Ctrl or Alt).
std::optional<KeyPress> pcKeyPress(PcKey key, Modifier modifier);

// Alt with a letter (either case), a digit, '-' or '=': character 00h and a
// scan code; nothing for any other character.
std::optional<KeyPress> altKeyPress(char c);

// The text a key press gives, empty for the key presses that give nothing.
Text keyText(KeyPress key);

}  // namespace quillfader
