// The three things the run shows: the title screen, the progress line and the
// error screen with its key wait.
#pragma once

#include <cstdint>

#include "console/console_screen.h"
#include "console/key_source.h"

namespace quillfader {

void showTitleScreen(ConsoleScreen& screen);
// The progress line of each count of scripts patched from `first` to `last`,
// in turn. `taggedObjs` is numberText of the count the command file gives,
// made once for the whole run.
void showProgressLines(ConsoleScreen& screen, std::int32_t first, std::int32_t last,
                       const Text& taggedObjs);
// Returns once a key has been pressed.
void showErrorScreen(ConsoleScreen& screen, KeySource& keys, const Text& errorText);
// Returns once a key has been pressed; a key that is waiting already ends it
// at once. Everything held back is shown before each key check and wait.
void waitForAnyKey(ConsoleScreen& screen, KeySource& keys);

}  // namespace quillfader
