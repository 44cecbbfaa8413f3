// Every signal whose default action ends the process is caught. Those sent
// from outside are recorded and left to the run's safe points, a fault signal
// sent by another process among them; the program's own faults cannot wait
// and end it at once. Either way the terminal is put back first. Stop signals
// put it back before the process stops, and a continue takes it again and
// asks for the screen to be drawn whole, as a change of the terminal's size
// does. Terminating signals are caught without SA_RESTART, and every signal
// that the run must see wakes the waits through a pipe, so that a wait that
// began just after the signal came still ends. Once one is to end the
// process, a timer ticks until it has ended: each tick interrupts whatever
// call waits, so that output held up by a full pipe or a stopped terminal
// gives way, even a write that began just after the signal.
//
// Only the handlers that the run's promises rest on must be in place for it
// to start: the ending signals a user or the system sends, the stops and the
// continue, and the ignored SIGPIPE and SIGXFSZ. The others are caught where
// the system lets them be (valgrind keeps a real-time signal for itself), and
// keep their default action where it does not.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/linux/terminal_signals.h"
#include "platform/process_signals.h"

namespace quillfader {
namespace {

volatile sig_atomic_t pendingSignal = 0;
SignalSetUp setUpResult = SignalSetUp::Done;
volatile sig_atomic_t redrawRequested = 0;
int wakeRead = -1, wakeWrite = -1;
// The ticks' timer, made at set-up; false when the system gave none.
timer_t ticker{};
bool haveTicker = false;
// Ticks by alarm, a second apart, where the timer could not be armed.
volatile sig_atomic_t ticksByAlarm = 0;

// The terminal as the handlers see it; written with every signal blocked.
struct TerminalForHandlers {
    int fd = -1;
    termios modeAtStart{};
    termios modeInUse{};
    char bytes[64]{};
    std::size_t byteCount = 0;
};
TerminalForHandlers forHandlers;

// Signals sent from outside whose default action ends the process: those
// that a user or the system sends to end it, and the rest.
constexpr int endingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
constexpr int otherRecordedSignals[] = {
    SIGUSR1,   SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// The program's own faults, unless another process sends them.
constexpr int faultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// The actions found at set-up, by the index in faultSignals: a sanitizer's
// report, say, still follows a fault.
struct sigaction faultActionsFound[std::size(faultSignals)];
constexpr int stopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
// How often a call that waits is interrupted once the process is to end.
constexpr long tickNanoseconds = 10'000'000;

void wake() {
    if (wakeWrite >= 0) [[maybe_unused]]
        ssize_t ignored = ::write(wakeWrite, "", 1);
}

bool inForeground() {
    return forHandlers.fd >= 0 && ::tcgetpgrp(forHandlers.fd) == ::getpgrp();
}

void putTerminalBack() {
    if (!inForeground()) return;  // the terminal belongs to others now
    // A terminal whose output is stopped gets its mode back without the bytes.
    pollfd room{forHandlers.fd, POLLOUT, 0};
    if (::poll(&room, 1, 0) == 1 && (room.revents & POLLOUT)) [[maybe_unused]]
        ssize_t ignored = ::write(forHandlers.fd, forHandlers.bytes, forHandlers.byteCount);
    ::tcsetattr(forHandlers.fd, TCSANOW, &forHandlers.modeAtStart);
}

// The first failure is the one told.
void failSetUp(SignalSetUp failure) {
    if (setUpResult == SignalSetUp::Done) setUpResult = failure;
}

// Sets the handler; `found` takes the action it replaces.
bool install(int signal, void (*handler)(int), int flags = 0, struct sigaction* found = nullptr) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    return ::sigaction(signal, &action, found) == 0;
}

// The same for a handler that is told who sent the signal.
bool installTold(int signal, void (*handler)(int, siginfo_t*, void*), int flags,
                 struct sigaction* found) {
    struct sigaction action {};
    action.sa_sigaction = handler;
    action.sa_flags = flags | SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    return ::sigaction(signal, &action, found) == 0;
}

// With the default action, unblocked: as if the signal had come unhandled.
// Inside a handler a refusal cannot be told; endBy then exits by itself.
void raiseUnhandled(int signal) {
    [[maybe_unused]] bool done = install(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
}

// Only interrupts the call that waits; the alarm's ticks are set again.
void tickWhileEnding(int) {
    if (ticksByAlarm) ::alarm(1);
}

// From a handler: timer_settime is async-signal-safe (setitimer is not on
// that list), and alarm is too. The timer fails only for a timer or time not
// valid, which set-up rules out; should it fail all the same, the ticks come
// by alarm, slower.
void startTicking() {
    constexpr itimerspec ticking{{0, tickNanoseconds}, {0, tickNanoseconds}};
    if (haveTicker && ::timer_settime(ticker, 0, &ticking, nullptr) == 0) return;
    ticksByAlarm = 1;
    ::alarm(1);
}

void recordSignal(int signal) {
    int saved = errno;
    if (pendingSignal == 0) {
        pendingSignal = signal;
        // The ticks are SIGALRM, which would end the process unhandled: no
        // ticks without their handler.
        if (install(SIGALRM, tickWhileEnding)) startTicking();
    }
    wake();
    errno = saved;
}

// Sent by another process: kill, sigqueue or tgkill from outside, not the
// program's own abort or a fault the system found.
bool sentFromOutside(const siginfo_t* info) {
    const int code = info->si_code;
    return (code == SI_USER || code == SI_QUEUE || code == SI_TKILL) && info->si_pid != ::getpid();
}

void fault(int signal, siginfo_t* info, void* context) {
    if (sentFromOutside(info)) return recordSignal(signal);
    putTerminalBack();
    // The action found at set-up gets the fault as it came; one that
    // returns, or the default, leaves the default action to end the process.
    for (std::size_t i = 0; i < std::size(faultSignals); ++i) {
        if (faultSignals[i] != signal) continue;
        const struct sigaction& found = faultActionsFound[i];
        if (found.sa_flags & SA_SIGINFO)
            found.sa_sigaction(signal, info, context);
        else if (found.sa_handler != SIG_DFL && found.sa_handler != SIG_IGN)
            found.sa_handler(signal);
    }
    raiseUnhandled(signal);
}

void requestRedraw(int) {
    int saved = errno;
    redrawRequested = 1;
    wake();
    errno = saved;
}

void takeTerminalAgain(int) {
    int saved = errno;
    if (inForeground()) ::tcsetattr(forHandlers.fd, TCSANOW, &forHandlers.modeInUse);
    requestRedraw(0);
    errno = saved;
}

void stopForJobControl(int signal) {
    int saved = errno;
    putTerminalBack();
    // Stops here until continued; in an orphaned process group the system
    // drops the signal instead, and the run goes on at once.
    raiseUnhandled(signal);
    [[maybe_unused]] bool again =
        install(signal, stopForJobControl);  // a handler has no one to tell
    takeTerminalAgain(0);
    errno = saved;
}

// Runs `change` with every signal blocked, so no handler sees half of it;
// false when the mask could not be set or put back (the change is made all
// the same).
template <class Change>
bool withSignalsBlocked(Change&& change) {
    sigset_t all, before;
    sigfillset(&all);
    bool blocked = ::sigprocmask(SIG_BLOCK, &all, &before) == 0;
    change();
    return blocked && ::sigprocmask(SIG_SETMASK, &before, nullptr) == 0;
}

// A signal ignored at start stays ignored, as a user asked with nohup. One
// call sets the handler and reads the action it replaces, and an ignored
// one is put back; called with every signal blocked, so that none comes in
// between, and an ignored one that came meanwhile is dropped with it.
bool catchUnlessIgnored(int signal, void (*handler)(int)) {
    struct sigaction found {};
    if (!install(signal, handler, 0, &found)) return false;
    return found.sa_handler != SIG_IGN || ::sigaction(signal, &found, nullptr) == 0;
}

// The handlers the run's promises need; false when one was refused.
bool catchNeededSignals() {
    bool caught = install(SIGPIPE, SIG_IGN) && install(SIGXFSZ, SIG_IGN);
    for (int s : endingSignals) caught = caught && catchUnlessIgnored(s, recordSignal);
    for (int s : stopSignals) caught = caught && catchUnlessIgnored(s, stopForJobControl);
    return caught && install(SIGCONT, takeTerminalAgain);
}

// Each as the system lets it: a refused one keeps its default action.
void catchOtherSignals() {
    for (int s : otherRecordedSignals)
        [[maybe_unused]] bool caught = catchUnlessIgnored(s, recordSignal);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
        [[maybe_unused]] bool caught = catchUnlessIgnored(s, recordSignal);
    // An ignored fault stays ignored; on its own stack, where a sanitizer
    // keeps one, so that a stack overflow reaches its report.
    for (std::size_t i = 0; i < std::size(faultSignals); ++i) {
        struct sigaction& found = faultActionsFound[i];
        if (installTold(faultSignals[i], fault, SA_ONSTACK, &found) && found.sa_handler == SIG_IGN)
            [[maybe_unused]]
            bool kept = ::sigaction(faultSignals[i], &found, nullptr) == 0;
    }
}

// The ticks' timer, with SIGALRM; where the system gives none, the alarm
// ticks instead.
void makeTicker() {
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGALRM;
    haveTicker = ::timer_create(CLOCK_MONOTONIC, &event, &ticker) == 0;
}

class PosixSignals : public ProcessSignals {
  public:
    PosixSignals() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
            failSetUp(SignalSetUp::NoDescriptor);
            return;
        }
        wakeRead = ends[0];
        wakeWrite = ends[1];
        makeTicker();
        bool caught = false;
        if (!withSignalsBlocked([&] {
                caught = catchNeededSignals();
                catchOtherSignals();
            }) ||
            !caught)
            failSetUp(SignalSetUp::Refused);
    }

    SignalSetUp setUp() override { return setUpResult; }

    int pending() override { return pendingSignal; }

    [[noreturn]] void endBy(int signal) override {
        raiseUnhandled(signal);
        ::_exit(128 + signal);  // a signal whose default action let it live
    }
};

}  // namespace

namespace posix {

void catchTerminalSizeChanges() {
    // Without it a resized terminal is not drawn anew: nothing the run
    // promises.
    [[maybe_unused]] bool caught = install(SIGWINCH, requestRedraw, SA_RESTART);
}

void handTerminalToSignals(int fd, const termios& modeAtStart, const termios& modeInUse) {
    withSignalsBlocked([&] {
        forHandlers.fd = fd;
        forHandlers.modeAtStart = modeAtStart;
        forHandlers.modeInUse = modeInUse;
    });
}

void setTerminalRestoreBytes(std::string_view bytes) {
    withSignalsBlocked([&] {
        forHandlers.byteCount = std::min(bytes.size(), sizeof forHandlers.bytes);
        std::memcpy(forHandlers.bytes, bytes.data(), forHandlers.byteCount);
    });
}

void takeTerminalFromSignals() {
    withSignalsBlocked([] {
        // Back to its default, which ignores it; nothing is left to tell.
        [[maybe_unused]] bool done = install(SIGWINCH, SIG_DFL);
        forHandlers.fd = -1;
    });
}

bool takeTerminalRedrawRequest() {
    if (!redrawRequested) return false;
    redrawRequested = 0;
    return true;
}

bool terminatingSignalPending() {
    return pendingSignal != 0;
}

int signalWakeDescriptor() {
    return wakeRead;
}

void drainSignalWakes() {
    char drained[64];
    while (wakeRead >= 0 && ::read(wakeRead, drained, sizeof drained) > 0) {
    }
}

}  // namespace posix

ProcessSignals& systemSignals() {
    static PosixSignals signals;
    return signals;
}

}  // namespace quillfader
