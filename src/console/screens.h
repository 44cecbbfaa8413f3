// The three things the run shows: the title screen, the progress line and the
// error screen with its key wait.
#pragma once

#include <cstdint>

#include "console/console_screen.h"

namespace quillfader {

void showTitleScreen(ConsoleScreen& screen);
void showProgressLine(ConsoleScreen& screen, std::int32_t modified, std::int32_t taggedObjs);
// Returns once a key has been pressed.
void showErrorScreen(ConsoleScreen& screen, const Text& errorText);

}  // namespace quillfader
