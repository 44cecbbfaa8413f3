// The process around the run: start-up checks, the console and the break
// keys, the failure report for errors the run lets out, and the end sequence.
#pragma once

#include <functional>
#include <memory>

#include "console/screen_terminal.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/process_signals.h"
#include "platform/standard_streams.h"
#include "runtime/run_error.h"

namespace quillfader {

struct ProcessPlatform {
    FileSystem& files;
    StandardStreams& streams;
    MonotonicClock& clock;
    // Opened only once the start-up checks have passed, so that a refusal
    // leaves the terminal untouched.
    std::function<std::unique_ptr<Terminal>()> openTerminal;
    // Nothing: no signal is ever acted on.
    ProcessSignals* signals = nullptr;
};

// Always 0 once the start-up checks have passed, and 0 after a refusal too.
int runProcess(const ProcessPlatform& platform);

// The report's line for an error, with its line breaks.
std::string failureReport(const RunError& error);

}  // namespace quillfader
