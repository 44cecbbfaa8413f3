// The program's entry; the run itself lives in the library. The one place
// that picks the terminal the system has.
#include "driver/run_process.h"
#include "platform/process_signals.h"
#include "platform/standard_descriptors.h"
#include "platform/terminal_devices.h"
#ifdef _WIN32
#include "console/pc_console_terminal.h"
#else
#include "console/ansi_terminal.h"
#endif

namespace {

std::unique_ptr<quillfader::Terminal> openTerminal() {
    using namespace quillfader;
#ifdef _WIN32
    auto console = openCellConsole();
    if (!console) return nullptr;
    return std::make_unique<PcConsoleTerminal>(std::move(console));
#else
    auto terminal = openByteTerminal();
    if (!terminal) return nullptr;
    return std::make_unique<AnsiTerminal>(std::move(terminal));
#endif
}

}  // namespace

int main() {
    using namespace quillfader;
    // Before anything is opened; without the streams nothing is.
    if (!ensureStandardStreams()) return 0;
    ProcessSignals& signals = systemSignals();
    return runProcess({systemFileSystem(), systemStreams(), systemClock(), openTerminal, &signals});
}
