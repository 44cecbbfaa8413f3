// The built program ended by SIGTERM while its standard output is a pipe that
// is full and that nobody reads: the write that waits gives way, and the
// process ends by the signal at once, every script of the book whole or
// untouched and the command file kept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "helpers/lock_and_state.h"
#include "helpers/script_states.h"
#include "helpers/test_helpers.h"
#include "patcher/patch_run.h"
#include "tools/book_maker.h"

namespace quillfader {
namespace {

using testing::Bytes;
using Clock = std::chrono::steady_clock;

// Polls the condition every millisecond until it holds or the time is up.
template <class Condition>
bool waitFor(Condition&& condition, std::chrono::milliseconds limit) {
    auto until = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The program in the folder, standard output the given descriptor, without a
// terminal. Returns once the child has exec'd: the end of a close-on-exec
// pipe says so, and a byte on it that the exec failed.
pid_t startExecd(const testing::TempDir& dir, int output) {
    int gate[2];
    if (::pipe2(gate, O_CLOEXEC) != 0) return -1;
    pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        int null = ::open("/dev/null", O_RDWR);
        if (::chdir(dir.path().c_str()) == 0 && null >= 0) {
            ::dup2(null, 0);
            ::dup2(output, 1);
            ::dup2(null, 2);
            ::execl(QUILLFADER_PATH, "quillfader", static_cast<char*>(nullptr));
        }
        [[maybe_unused]] ssize_t ignored = ::write(gate[1], "x", 1);
        ::_exit(121);
    }
    ::close(gate[1]);
    char failed = 0;
    ssize_t got;
    do got = ::read(gate[0], &failed, 1);
    while (got < 0 && errno == EINTR);
    ::close(gate[0]);
    return got == 0 ? child : -1;
}

TEST(BlockedOutput, GivesWayToAnEndingSignal) {
    testing::TempDir dir;
    // Enough scripts that their lines fill a 64 KiB write of the output long
    // before the last one is patched.
    constexpr int scripts = 8000;
    tools::writeBook(dir.file("tagged.tbk"), {4 << 20, scripts, 60, 300, 29});
    const Bytes original = dir.read("tagged.tbk");
    const testing::PatchResult reference =
        testing::patchBook(original, "Gone", testing::How::Literal);
    ASSERT_EQ(reference.finds.size(), static_cast<std::size_t>(scripts));
    dir.write("!!!!!!!!.!!C", "[Quillfader]\r\nOldName=a.tbk\r\nNewName=tagged.tbk\r\nTaggedObjs=" +
                                  std::to_string(scripts) + "\r\nMessage=Gone\r\n");

    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
    const int capacity = ::fcntl(ends[1], F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    pid_t child = startExecd(dir, ends[1]);
    ::close(ends[1]);
    ASSERT_GT(child, 0) << "the program did not start";

    // Blocked: the pipe is full and the child sleeps, still alive.
    int status = 0;
    bool blocked = waitFor(
        [&] {
            int held = 0;
            return ::ioctl(ends[0], FIONREAD, &held) == 0 && held == capacity &&
                   testing::processState(child) == 'S';
        },
        std::chrono::seconds(30));
    bool alive = ::waitpid(child, &status, WNOHANG) == 0;

    auto sent = Clock::now();
    ::kill(child, SIGTERM);
    bool ended = waitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; },
                         std::chrono::seconds(5));
    auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent);
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ::close(ends[0]);
    ASSERT_TRUE(blocked && alive) << "the program never blocked on its output";
    std::cout << "SIGTERM to the end of the process: " << took.count() / 1000.0 << " ms\n";
    RecordProperty("end_after_signal_us", std::to_string(took.count()));
    ASSERT_TRUE(ended) << "the signal did not end the process while output was blocked";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "!!!!!!!!.!!C"));

    // Each script as the patch leaves it, its text blanked under its head
    // as found, or as it was; nothing else changed.
    const Bytes after = dir.read("tagged.tbk");
    ASSERT_EQ(after.size(), original.size());
    const testing::ScriptStates states = testing::scriptStates(original, reference, "Gone", after);
    EXPECT_TRUE(after == states.expected) << "a script is neither whole, blanked nor untouched";
    EXPECT_GT(states.whole + states.blanked, 0u);
    EXPECT_LT(states.whole + states.blanked, static_cast<std::size_t>(scripts));
}

}  // namespace
}  // namespace quillfader
