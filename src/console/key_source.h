// Where the run's keys come from: the terminal's keyboard, or standard input
// when that is not the terminal.
#pragma once

#include "console/screen_terminal.h"
#include "platform/standard_streams.h"
#include "runtime/safe_points.h"
#include "runtime/text.h"

namespace quillfader {

// Standard input has no byte left for a key check: the run ends at once.
struct EndOfInput {};

class KeySource {
  public:
    // Decides once where keys come from; `terminal` may be null.
    KeySource(Terminal* terminal, StandardStreams& streams, SafePoints& safePoints)
        : terminal_(terminal),
          streams_(streams),
          safePoints_(safePoints),
          fromStream_(!(terminal && streams.inputIsTerminal())) {}

    // From the terminal, never waits: the key text of one key press, or the
    // empty text. From a standard input that is not the terminal, one byte,
    // waiting for it as a read does; throws EndOfInput when none is left.
    Text poll();
    // On the terminal, sleeps until poll may have a key to give, or a signal
    // has come; from standard input it does not sleep, as poll waits there.
    // A safe point before and after.
    void wait();

  private:
    Terminal* terminal_;
    StandardStreams& streams_;
    SafePoints& safePoints_;
    const bool fromStream_;
};

}  // namespace quillfader
