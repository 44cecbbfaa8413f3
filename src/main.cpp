// The program's entry; the run itself lives in the library.
#include "driver/run_process.h"
#include "platform/process_signals.h"

int main() {
    using namespace quillfader;
    ignoreStreamAndFileSizeSignals();
    return runProcess({systemFileSystem(), systemStreams(), openTerminal});
}
