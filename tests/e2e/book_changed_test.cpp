// The target book changed by someone else while the run holds it open: given
// a new file under its name, or cut short. The run must not report a finish
// it did not make, nor grow the cut book back: it ends with error 75 through
// the failure report and keeps the command file.
#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "helpers/failure_report.h"
#include "helpers/held_output.h"
#include "helpers/lock_and_state.h"
#include "helpers/run_moments.h"
#include "helpers/started_program.h"
#include "helpers/test_helpers.h"
#include "helpers/test_seed.h"
#include "tools/book_maker.h"

namespace quillfader {
namespace {

using testing::Bytes;

const auto runLimit = std::chrono::seconds(60);
const std::string commandName = "!!!!!!!!.!!C";
const std::string accessError = testing::maskedReport("Path/File access error");

std::string commandFor(int scripts) {
    return "[Quillfader]\r\nOldName=a.tbk\r\nNewName=tagged.tbk\r\nTaggedObjs=" +
           std::to_string(scripts) + "\r\nMessage=Gone\r\n";
}

// The run waits in a write of its progress lines when another file is moved
// over the book's name; the patches went into the file that lost the name.
TEST(BookChanged, RenamedOverMidRunKeepsTheCommandFile) {
    testing::TempDir dir;
    // Enough scripts that their lines fill the pipe long before the last one.
    constexpr int scripts = 8000;
    tools::writeBook(dir.file("tagged.tbk"), {4 << 20, scripts, 60, 300, 29});
    const Bytes original = dir.read("tagged.tbk");
    dir.write("fresh.tbk", original);
    dir.write(commandName, commandFor(scripts));

    testing::HeldOutput output;
    testing::StartedProgram run({QUILLFADER_PATH},
                                {.folder = dir.path(), .outputStream = output.writeEnd()});
    output.started();
    ASSERT_TRUE(output.holds(run.pid(), runLimit)) << "the run never waited on its output";
    std::filesystem::rename(dir.path() / "fresh.tbk", dir.path() / "tagged.tbk");
    std::string out = testing::withAddressesMasked(output.drain(runLimit));
    testing::ChildEnd end = run.waitFor(runLimit);

    ASSERT_FALSE(end.killed);
    EXPECT_EQ(testing::shellStatus(end.status), 0);
    EXPECT_TRUE(out.ends_with(accessError))
        << out.substr(out.size() - std::min<std::size_t>(out.size(), 200));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / commandName));
    EXPECT_TRUE(dir.read("tagged.tbk") == original) << "the new file under the name was written";
}

// The system call a stopped process was in or came out of, as /proc shows it.
long lastCall(pid_t pid) {
    std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    call >> number;
    return number;
}

// Stopped at random moments and the book cut to nothing, then let go on: the
// run writes nothing more into the cut book. No check can see a cut that
// comes between the size check and the writes it clears, or between the
// parts of one run of writes, and a stop in the program's own code may lie
// there: the book is cut only when the stop came in a read of the book or a
// write of the progress text, which lie outside every run of writes. The
// rounds go on until a few such cuts came mid-run.
TEST(BookChanged, TruncatedMidRunIsNotGrownBack) {
    testing::TempDir dir;
    const int scripts = testing::sanitizedBuild ? 6000 : 25000;
    const std::uint64_t size = testing::sanitizedBuild ? 4 << 20 : 16 << 20;
    tools::writeBook(dir.file("original"), {size, scripts, 20, 200, 31});
    const Bytes original = dir.read("original");

    // How long a whole run takes here, from the exec on, to spread the stops over it.
    dir.write(commandName, commandFor(scripts));
    dir.write("tagged.tbk", original);
    auto began = std::chrono::steady_clock::now();
    testing::ChildEnd end =
        testing::StartedProgram({QUILLFADER_PATH}, {.folder = dir.path()}).waitFor(runLimit);
    auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - began);
    ASSERT_FALSE(end.killed);
    ASSERT_FALSE(std::filesystem::exists(dir.path() / commandName)) << "the whole run failed";

    const std::uint64_t seed = testing::testSeed();
    std::printf("stops over %lld us\n", static_cast<long long>(whole.count()));
    testing::RunMoments moments(whole, seed);
    int cut = 0;
    int caught = 0;
    const int rounds = testing::sanitizedBuild ? 100 : 300;
    const int wanted = 4;
    int round = 0;
    for (; round < rounds && caught < wanted; ++round) {
        const std::string context =
            "seed " + std::to_string(seed) + ", round " + std::to_string(round);
        dir.write(commandName, commandFor(scripts));
        dir.write("tagged.tbk", original);
        testing::StartedProgram run({QUILLFADER_PATH}, {.folder = dir.path(), .output = ".stdout"});
        std::this_thread::sleep_for(moments.next());
        run.signal(SIGSTOP);
        char state = '?';
        ASSERT_TRUE(testing::waitUntil(
            [&] { return (state = testing::processState(run.pid())) == 'T' || state == 'Z'; },
            runLimit))
            << context;
        const long call = state == 'T' ? lastCall(run.pid()) : -1;
        const bool cutting = state == 'T' && (call == SYS_pread64 || call == SYS_write);
        if (cutting) std::filesystem::resize_file(dir.path() / "tagged.tbk", 0);
        run.signal(SIGCONT);
        end = run.waitFor(runLimit);
        ASSERT_FALSE(end.killed) << context;
        EXPECT_EQ(testing::shellStatus(end.status), 0) << context;
        if (state == 'Z') moments.ranToItsEnd();
        if (!cutting) continue;
        ++cut;
        EXPECT_EQ(std::filesystem::file_size(dir.path() / "tagged.tbk"), 0u)
            << context << ": the cut book grew back";
        Bytes out = dir.read(".stdout");
        if (testing::withAddressesMasked(std::string(out.begin(), out.end()))
                .ends_with(accessError)) {
            ++caught;
            EXPECT_TRUE(std::filesystem::exists(dir.path() / commandName)) << context;
        }
        if (::testing::Test::HasFailure()) return;
    }
    std::printf("%d of %d rounds cut the book, %d of them mid-run\n", cut, round, caught);
    EXPECT_GT(caught, 0) << "no cut came while the book was being patched";
}

}  // namespace
}  // namespace quillfader
