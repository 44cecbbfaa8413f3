// One run from start to end: the title, the command file under the error
// trap, the patching of the target book, the deletion of the command file and
// the tally, ending silently or on the error screen.
#pragma once

#include <cstdint>

#include "command/command_file.h"
#include "console/console_screen.h"
#include "console/key_source.h"
#include "runtime/channel_table.h"
#include "runtime/safe_points.h"

namespace quillfader {

class RunDriver {
  public:
    RunDriver(ConsoleScreen& screen, KeySource& keys, SafePoints& safePoints,
              ChannelTable& channels)
        : screen_(screen), keys_(keys), safePoints_(safePoints), channels_(channels) {}

    // Errors raised outside the trap, or after it has caught one, leave here.
    // Once for each driver.
    void run();

  private:
    // Shows the error screen, waits for a key and ends the run.
    void endOnErrorScreen(const Text& errorText);
    void patchTargetBook();

    ConsoleScreen& screen_;
    KeySource& keys_;
    SafePoints& safePoints_;
    ChannelTable& channels_;
    CommandFile commandFile_;
    std::int32_t modified_ = 0;
};

}  // namespace quillfader
