// The signals that reach the process from outside. One that would end it is
// only recorded when it comes; the run acts on it at its next safe point,
// where every script of the book is whole, untouched or still tagged with its
// text blanked, and the process then
// ends as the signal would have ended it. A terminal that the process gives
// back for a stop, and takes again when continued, asks to be drawn whole
// through its own redraw request.
#pragma once

namespace quillfader {

// Whether the handlers are in place, and if not, why.
enum class SignalSetUp {
    Done,
    NoDescriptor,  // no descriptor left for what wakes the waits
    Refused,       // the system refused a handler
};

class ProcessSignals {
  public:
    virtual ~ProcessSignals() = default;
    // Without its handlers the run cannot keep its promises when a signal
    // comes, so it does not start; a terminal's own are added when it opens.
    virtual SignalSetUp setUp() = 0;
    // The recorded signal that is to end the process; 0 when none has come.
    virtual int pending() = 0;
    // Ends the process by the signal, with the signal's default action.
    [[noreturn]] virtual void endBy(int signal) = 0;
};

// Thrown at a safe point when a recorded signal is to end the process.
struct EndBySignal {
    int signal;
};

// The process's own, its handlers installed on first use: a broken output
// stream does not end the process, and a file-size limit shows as a full
// disk rather than killing it.
ProcessSignals& systemSignals();

}  // namespace quillfader
