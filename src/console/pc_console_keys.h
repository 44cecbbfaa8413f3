// The key events of a cell console (the Windows console) as PC key presses.
#pragma once

#include <optional>

#include "console/terminal.h"
#include "platform/terminal.h"

namespace quillfader {

// Nothing for a key that gives no key press of its own (Shift, Ctrl, Alt and
// the like alone).
std::optional<KeyPress> translateConsoleKey(const ConsoleKeyEvent& event);

}  // namespace quillfader
