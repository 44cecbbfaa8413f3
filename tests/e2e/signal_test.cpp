// The built program ended by SIGTERM at random moments of a run over a large
// book: every script is left either wholly patched or as it was, the command
// file stays, and the output holds the line of every patched script and no
// other.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <thread>

#include "helpers/run_moments.h"
#include "helpers/script_states.h"
#include "helpers/started_program.h"
#include "helpers/stop_after_read.h"
#include "helpers/test_helpers.h"
#include "helpers/test_seed.h"
#include "patcher/patch_run.h"
#include "tmux_session.h"
#include "tools/book_maker.h"

namespace quillfader {
namespace {

using testing::Bytes;

// The program in the folder, known to have exec'd, without a terminal, its
// output thrown away or kept in .stdout; standard input is the null device
// or the given one.
std::unique_ptr<testing::StartedProgram> start(const testing::TempDir& dir, int input = -1,
                                               bool keepOutput = false) {
    return std::make_unique<testing::StartedProgram>(
        std::vector<std::string>{QUILLFADER_PATH},
        testing::ChildSetup{
            .folder = dir.path(), .input = input, .output = keepOutput ? ".stdout" : ""});
}

const auto runLimit = std::chrono::seconds(60);

// Waits a bounded while for the condition.
template <class Condition>
bool waitFor(Condition&& condition, std::chrono::seconds limit = std::chrono::seconds(20)) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The key wait of the error screen reads standard input, here a pipe that
// nobody writes to or closes: the signal still ends it.
TEST(SignalDuringTheRun, EndsTheWaitForAKeyFromStandardInput) {
    testing::TempDir dir;
    dir.write("!!!!!!!!.!!C", "[Quillfader]\r\n");  // equal names: the error screen
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    auto child = start(dir, ends[0], true);
    ::close(ends[0]);
    ASSERT_TRUE(waitFor([&] {
        Bytes out = dir.read(".stdout");
        return std::string(out.begin(), out.end()).find("Press any key to EXIT.") !=
               std::string::npos;
    }));
    child->signal(SIGTERM);
    testing::ChildEnd end = child->waitFor(std::chrono::seconds(20));
    ::close(ends[1]);
    EXPECT_FALSE(end.killed) << "the signal did not end the key wait";
    EXPECT_TRUE(WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGTERM);
}

// Signals ignored when the program starts, as under nohup, stay ignored;
// the others that end a process are caught.
TEST(SignalDuringTheRun, SignalsIgnoredAtTheStartStayIgnored) {
    testing::TempDir dir;
    dir.write("!!!!!!!!.!!C", "[Quillfader]\r\n");  // equal names: the error screen
    const int ignored[] = {SIGHUP, SIGRTMIN + 1};
    for (int s : ignored) std::signal(s, SIG_IGN);  // the child inherits it across the exec
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    auto child = start(dir, ends[0], true);
    for (int s : ignored) std::signal(s, SIG_DFL);
    ::close(ends[0]);
    ASSERT_TRUE(waitFor([&] {
        Bytes out = dir.read(".stdout");
        return std::string(out.begin(), out.end()).find("Press any key to EXIT.") !=
               std::string::npos;
    }));
    // The masks of the signals the process ignores and catches, in hex.
    std::ifstream status("/proc/" + std::to_string(child->pid()) + "/status");
    std::uint64_t ignoring = 0, catching = 0;
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("SigIgn:")) ignoring = std::stoull(line.substr(7), nullptr, 16);
        if (line.starts_with("SigCgt:")) catching = std::stoull(line.substr(7), nullptr, 16);
    }
    auto bit = [](int s) { return std::uint64_t{1} << (s - 1); };
    for (int s : ignored) EXPECT_TRUE(ignoring & bit(s)) << "signal " << s << " not ignored";
    for (int s : {SIGTERM, SIGINT, SIGRTMIN, SIGTSTP})
        EXPECT_TRUE(catching & bit(s)) << "signal " << s << " not caught";
    child->signal(SIGHUP);  // dropped: the next one ends the process
    child->signal(SIGTERM);
    testing::ChildEnd end = child->waitFor(std::chrono::seconds(20));
    ::close(ends[1]);
    EXPECT_TRUE(WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGTERM);
}

// Valgrind keeps a real-time signal for itself and refuses its handler: a
// signal that none of the run's promises rests on, so the run starts and
// goes to its end, and memcheck finds nothing.
TEST(SignalSetUp, ARefusedHandlerOfASignalNoPromiseNeedsLetsTheRunStart) {
    if (testing::sanitizedBuild) GTEST_SKIP() << "valgrind cannot run a sanitized program";
    std::string valgrind = testing::shellOutput("command -v valgrind");  // absolute, for execv
    while (!valgrind.empty() && valgrind.back() == '\n') valgrind.pop_back();
    if (valgrind.empty()) GTEST_SKIP() << "SKIPPED: valgrind is not installed";
    testing::TempDir dir;
    tools::writeBook(dir.file("tagged.tbk"), {200000, 20, 100, 400, 3});
    dir.write("!!!!!!!!.!!C",
              "[Quillfader]\r\nOldName=a.tbk\r\nNewName=tagged.tbk\r\nTaggedObjs=20\r\n");
    testing::StartedProgram child(
        {valgrind, "-q", "--error-exitcode=99", "--log-file=.valgrind", QUILLFADER_PATH},
        {.folder = dir.path(), .output = ".stdout"});
    testing::ChildEnd end = child.waitFor(std::chrono::seconds(60));
    ASSERT_FALSE(end.killed);
    Bytes out = dir.read(".stdout"), log = dir.read(".valgrind");
    EXPECT_EQ(testing::shellStatus(end.status), 0) << std::string(log.begin(), log.end());
    EXPECT_TRUE(std::string(out.begin(), out.end()).ends_with(" 20  /  20\r\n"))
        << std::string(out.begin(), out.end());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "!!!!!!!!.!!C"));
}

TEST(SignalDuringTheRun, EveryScriptIsWholeBlankedOrUntouched) {
    testing::TempDir dir;
    // Each script takes at least two writes: its zeros, then its stamp. The
    // sanitizers' build runs a quarter of the book, as densely tagged.
    const int scripts = testing::sanitizedBuild ? 50 : 200;
    const std::uint64_t size = testing::sanitizedBuild ? 4 << 20 : 16 << 20;
    tools::BookPlan plan{size, scripts, 20000, 60000, 13};
    tools::writeBook(dir.file("original"), plan);
    const Bytes original = dir.read("original");
    const testing::PatchResult reference =
        testing::patchBook(original, "Gone", testing::How::Literal);
    ASSERT_EQ(reference.finds.size(), static_cast<std::size_t>(scripts));
    const std::string command =
        "[Quillfader]\r\nOldName=a.tbk\r\nNewName=tagged.tbk\r\nTaggedObjs=" +
        std::to_string(scripts) + "\r\nMessage=Gone\r\n";

    // How long a whole run takes here, from the exec on as in every round,
    // to spread the signals over it.
    dir.write("!!!!!!!!.!!C", command);
    dir.write("tagged.tbk", original);
    auto first = start(dir);
    auto began = std::chrono::steady_clock::now();
    testing::ChildEnd end = first->waitFor(runLimit);
    auto whole = std::chrono::steady_clock::now() - began;
    ASSERT_FALSE(end.killed);
    ASSERT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0);
    ASSERT_EQ(dir.read("tagged.tbk"), reference.book);

    std::printf("signals over %lld us\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::microseconds>(whole).count()));
    testing::RunMoments moments(std::chrono::duration_cast<std::chrono::microseconds>(whole),
                                testing::testSeed());
    int cutShort = 0;
    for (int round = 0; round < 25; ++round) {
        dir.write("!!!!!!!!.!!C", command);
        dir.write("tagged.tbk", original);
        auto child = start(dir, -1, true);
        std::this_thread::sleep_for(moments.next());
        child->signal(SIGTERM);
        end = child->waitFor(runLimit);
        ASSERT_FALSE(end.killed) << "round " << round;
        const int status = end.status;
        Bytes after = dir.read("tagged.tbk");

        // The scripts patched must be the first ones: the texts blanked
        // since the last sync under their heads as found, those before whole;
        // all else as it was.
        const testing::ScriptStates states =
            testing::scriptStates(original, reference, "Gone", after);
        const std::size_t patched = states.whole + states.blanked;
        EXPECT_TRUE(after == states.expected && states.inOrder)
            << "round " << round << ": script " << patched + 1
            << " is neither whole, blanked nor untouched";

        // Held-back output went out before the end: a line for each patched
        // script; before the first one, at most the title lines.
        const std::string header = "Shareware Quillfader - V1.3\r\nWorking.....\r\n";
        std::string lines = header;
        for (std::size_t k = 1; k <= patched; ++k)
            lines += " " + std::to_string(k) + "  /  " + std::to_string(scripts) + "\r\n";
        Bytes out = dir.read(".stdout");
        std::string shown(out.begin(), out.end());
        if (patched > 0) {
            EXPECT_EQ(shown, lines) << "round " << round;
        } else {
            EXPECT_EQ(shown, header.substr(0, shown.size())) << "round " << round;
        }
        // A deleted command file means a finished patch, whether the signal
        // came after it or not at all.
        bool commandFileKept = std::filesystem::exists(dir.path() / "!!!!!!!!.!!C");
        if (!commandFileKept) {
            EXPECT_EQ(states.whole, reference.finds.size()) << round;
        }
        // Cut short: ended by the signal before the patch was done.
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) {
            if (commandFileKept) ++cutShort;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << round;
            EXPECT_FALSE(commandFileKept) << round;
            moments.ranToItsEnd();
        }
    }
    EXPECT_GT(cutShort, 0);  // some signals came while the book was being patched
}

// A fault signal that another process sends is an ending signal like the
// others: the run goes on to its next safe point, its held-back lines go
// out, and it ends by that signal. A real fault ends it at once, with
// nothing more written. Each is sent while the run is held right after its
// second read of the book, between two safe points.
enum class How { Kill, Queue, JumpToZero };

// To the child held by ptrace: a signal sent, or its next instruction moved
// to address 0, which faults as soon as it goes on.
bool send(How how, pid_t pid, int signal) {
    switch (how) {
        case How::Kill:
            return ::kill(pid, signal) == 0;
        case How::Queue:
            return ::sigqueue(pid, signal, sigval{}) == 0;
        case How::JumpToZero:
            break;
    }
#if defined(__x86_64__)
    user_regs_struct registers{};
    if (::ptrace(PTRACE_GETREGS, pid, nullptr, &registers) != 0) return false;
    registers.rip = 0;
    return ::ptrace(PTRACE_SETREGS, pid, nullptr, &registers) == 0;
#else
    return false;
#endif
}

TEST(SignalDuringTheRun, AFaultSignalFromOutsideWaitsForTheSafePoint) {
    struct Case {
        const char* what;
        int signal;
        How how;
    };
    const Case cases[] = {
        {"kill -SEGV", SIGSEGV, How::Kill},
        {"kill -BUS", SIGBUS, How::Kill},
        {"sigqueue ABRT", SIGABRT, How::Queue},
        {"sigqueue TRAP", SIGTRAP, How::Queue},
#if defined(__x86_64__)
        {"a jump to address 0", SIGSEGV, How::JumpToZero},
#endif
    };
    testing::TempDir dir;
    constexpr int scripts = 300;
    tools::writeBook(dir.file("original"), {1 << 20, scripts, 40, 400, 17});
    const Bytes original = dir.read("original");
    const testing::PatchResult reference =
        testing::patchBook(original, "Gone", testing::How::Literal);
    const std::string command =
        "[Quillfader]\r\nOldName=a.tbk\r\nNewName=tagged.tbk\r\nTaggedObjs=" +
        std::to_string(scripts) + "\r\nMessage=Gone\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A sanitizer reports the fault and exits with a status of its own.
        if (c.how == How::JumpToZero && testing::sanitizedBuild) continue;
        dir.write("!!!!!!!!.!!C", command);
        dir.write("tagged.tbk", original);
        testing::StartedProgram child({QUILLFADER_PATH},
                                      {.folder = dir.path(), .output = ".stdout", .traced = true});
        const pid_t pid = child.pid();
        bool sent = false;
        ASSERT_TRUE(testing::stopAfterRead(
            pid, 2, [&] { sent = send(c.how, pid, c.signal); }, runLimit));
        testing::ChildEnd end = child.waitFor(runLimit);
        ASSERT_TRUE(sent);
        ASSERT_FALSE(end.killed);
        EXPECT_TRUE(WIFSIGNALED(end.status) && WTERMSIG(end.status) == c.signal) << end.status;
        EXPECT_TRUE(std::filesystem::exists(dir.path() / "!!!!!!!!.!!C"));

        const Bytes after = dir.read("tagged.tbk");
        const testing::ScriptStates states =
            testing::scriptStates(original, reference, "Gone", after);
        EXPECT_TRUE(after == states.expected && states.inOrder);
        const Bytes out = dir.read(".stdout");
        const std::string shown(out.begin(), out.end());
        if (c.how == How::JumpToZero) {
            EXPECT_EQ(shown, "") << "the held-back lines went out after a real fault";
            continue;
        }
        std::string lines = "Shareware Quillfader - V1.3\r\nWorking.....\r\n";
        for (std::size_t k = 1; k <= states.whole + states.blanked; ++k)
            lines += " " + std::to_string(k) + "  /  " + std::to_string(scripts) + "\r\n";
        EXPECT_EQ(shown, lines);
        EXPECT_GT(states.blanked, 0u) << "the run went no further than the read";
    }
}

}  // namespace
}  // namespace quillfader
