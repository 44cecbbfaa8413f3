// The places where the run may end by a recorded signal: every script of the
// book is whole, untouched, or still tagged with its text blanked there. The
// process owns them; the run driver checks them once each run of the
// blanker's writes is made and once the book is synced, and the key waits
// check them.
#pragma once

#include "platform/process_signals.h"

namespace quillfader {

class SafePoints {
  public:
    // Without `signals` no signal is ever acted on.
    explicit SafePoints(ProcessSignals* signals = nullptr) : signals_(signals) {}

    // Throws EndBySignal when a recorded signal is to end the process.
    void check() const {
        if (int signal = pending()) throw EndBySignal{signal};
    }
    // Ends the process by the signal that EndBySignal carried.
    void endBy(int signal) const { signals_->endBy(signal); }
    // A signal that came after the last safe point still ends the process.
    void endIfPending() const {
        if (int signal = pending()) signals_->endBy(signal);
    }

  private:
    int pending() const { return signals_ ? signals_->pending() : 0; }

    ProcessSignals* signals_;
};

}  // namespace quillfader
