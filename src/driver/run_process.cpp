#include "driver/run_process.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "console/console_screen.h"
#include "console/key_source.h"
#include "console/screens.h"
#include "driver/run_driver.h"
#include "runtime/safe_points.h"

namespace quillfader {
namespace {

constexpr std::string_view moduleName = "QUILLF13";
// The room kept for the end of a run that ran out of memory: the texts'
// 64 KiB, and as much again as the allocator maps at a time once the heap can
// grow no further, so that the exception and the report find memory. Once
// the screen's size is known, the memory that drawing its frame takes is
// added: the report draws the last frame.
constexpr std::size_t keptMemorySize = (64 << 10) + (1 << 20);
constexpr auto pauseBeforeKeyWait = std::chrono::milliseconds(300);

// A 16-bit value that names a source file.
unsigned fileCode(std::string_view path) {
    auto slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::uint32_t hash = 2166136261u;
    for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return (hash ^ (hash >> 16)) & 0xFFFF;
}

// The room for texts, taken up front and kept for the run; without it
// nothing starts. Asked of malloc: a failing new would need memory for its
// exception.
void* keptMemory = nullptr;

void releaseRoom() {
    std::free(keptMemory);
    keptMemory = nullptr;
}

// The room kept grows by `more`; without that much, it stays as it was and
// std::bad_alloc is thrown.
void keepMoreRoom(std::size_t more) {
    void* room = std::malloc(keptMemorySize + more);
    if (!room) throw std::bad_alloc();
    releaseRoom();
    keptMemory = room;
}

// Called when an allocation fails: the kept room is given back, so that the
// exception, the failure report and the end of the run have memory, and the
// allocation fails with std::bad_alloc. A later failure throws at once.
void giveRoomBack() {
    std::set_new_handler(nullptr);
    releaseRoom();
    throw std::bad_alloc();
}

// The error that an exception of the library is reported as: a size no
// allocation can take is memory too.
int errorOf(const std::exception& failure) {
    const bool memory = dynamic_cast<const std::bad_alloc*>(&failure) ||
                        dynamic_cast<const std::length_error*>(&failure);
    return memory ? err::OutOfMemory : err::InternalError;
}

// What a failed set-up of the signal handling is told as; nothing when it
// did not fail.
std::optional<std::string_view> signalSetUpFailure(ProcessSignals* signals) {
    if (!signals) return std::nullopt;
    switch (signals->setUp()) {
        case SignalSetUp::Done:
            return std::nullopt;
        case SignalSetUp::NoDescriptor:
            return errorText(err::TooManyFiles);
        case SignalSetUp::Refused:
            break;
    }
    return errorText(err::IllegalFunctionCall);
}

// A start-up refusal: its text alone, and nothing else is done.
// Written in pieces: putting them together could need memory there is not.
int refuseStart(StandardStreams& streams, std::string_view text) {
    streams.write("\r\n");
    streams.write(text);
    streams.write("\r\n");
    return 0;
}

class Process {
  public:
    Process(const ProcessPlatform& platform, Terminal* terminal)
        : streams_(platform.streams),
          terminal_(terminal),
          safePoints_(platform.signals),
          screen_(terminal, platform.streams, platform.clock),
          keys_(terminal, platform.streams, safePoints_),
          channels_(platform.files) {}

    void run() {
        try {
            try {
                // Within the catch of memory that runs out: the console's
                // buffers are taken here, and the room to draw it.
                screen_.openConsole(keepMoreRoom);
                if (terminal_) {
                    terminal_->switchBreakCheckingOff();
                    breakCheckingOff_ = true;
                }
                RunDriver(screen_, keys_, safePoints_, channels_).run();
            } catch (const RunError& error) {
                report(error);
            } catch (const EndOfInput&) {
            } catch (const std::exception& failure) {
                report(RunError(errorOf(failure)));
            }
            end();
        } catch (const EndBySignal& ended) {
            endBySignal(ended.signal);
        }
        safePoints_.endIfPending();
    }

  private:
    void report(const RunError& error) {
        screen_.beginPlainText();
        streams_.write(failureReport(error));
        reported_ = true;
    }

    void end() {
        // A channel that cannot be closed is reported and leaves the table.
        for (;;) {
            try {
                channels_.closeAll();
                break;
            } catch (const RunError& error) {
                report(error);
            }
        }
        if (reported_ && terminal_ && streams_.inputIsTerminal() && streams_.outputIsTerminal())
            hitAnyKey();
        screen_.restoreConsole();
        if (breakCheckingOff_) terminal_->restoreBreakChecking();
    }

    // What the stream holds back goes out and the terminal is given back;
    // the book holds every byte written already, channels keep none back.
    void endBySignal(int signal) {
        screen_.restoreConsole();
        if (breakCheckingOff_) terminal_->restoreBreakChecking();
        safePoints_.endBy(signal);
    }

    void hitAnyKey() {
        streams_.write("\r\nHit any key to return to system");
        std::this_thread::sleep_for(pauseBeforeKeyWait);
        terminal_->discardKeys();
        waitForAnyKey(screen_, keys_);
        streams_.write("\r\n");
    }

    StandardStreams& streams_;
    Terminal* terminal_;
    SafePoints safePoints_;
    ConsoleScreen screen_;
    KeySource keys_;
    ChannelTable channels_;
    bool reported_ = false;
    bool breakCheckingOff_ = false;
};

// The run once its room is kept.
int runWithRoom(const ProcessPlatform& platform) {
    if (auto failure = signalSetUpFailure(platform.signals))
        return refuseStart(platform.streams, *failure);
    std::unique_ptr<Terminal> terminal = platform.openTerminal();
    // A terminal that could not have its own handlers is not opened.
    if (auto failure = signalSetUpFailure(platform.signals))
        return refuseStart(platform.streams, *failure);
    Process(platform, terminal.get()).run();
    return 0;
}

}  // namespace

std::string failureReport(const RunError& error) {
    char address[16];
    std::snprintf(address, sizeof address, "%04X:%04X", fileCode(error.where().file_name()),
                  static_cast<unsigned>(error.where().line() & 0xFFFF));
    std::string report = "\r\n";
    report += error.text();
    report += " in line No line number in module ";
    report += moduleName;
    report += " at address ";
    report += address;
    report += "\r\n";
    return report;
}

int runProcess(const ProcessPlatform& platform) {
    keptMemory = std::malloc(keptMemorySize);
    if (!keptMemory) return refuseStart(platform.streams, "Out of memory");
    std::set_new_handler(giveRoomBack);
    int status = 0;
    try {
        status = runWithRoom(platform);
    } catch (const std::exception& failure) {
        // Out of the report itself, the terminal given back on the way: the
        // error's text alone.
        refuseStart(platform.streams, errorText(errorOf(failure)));
    }
    std::set_new_handler(nullptr);
    releaseRoom();
    return status;
}

}  // namespace quillfader
