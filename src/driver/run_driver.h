// One run from start to end: the title, then the run's steps with the
// progress line, the safe points and the error screen they may end on.
#pragma once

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
    ConsoleScreen& screen_;
    KeySource& keys_;
    SafePoints& safePoints_;
    ChannelTable& channels_;
    CommandFile commandFile_;
};

}  // namespace quillfader
