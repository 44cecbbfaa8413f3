// The key events of a cell console (the Windows console) as PC key presses.
#pragma once

#include <optional>

#include "console/screen_terminal.h"
#include "platform/terminal_devices.h"

namespace quillfader {

// Nothing for a key that gives no key press of its own (Shift, Ctrl, Alt and
// the like alone).
std::optional<KeyPress> translateConsoleKey(const ConsoleKeyEvent& event);

}  // namespace quillfader
