// The built program killed outright (SIGKILL, which no handler sees) at
// random moments of a run: every script is whole, untouched or still tagged
// (its length word and marker as they were), no byte outside the scripts
// changes, and the command file stays unless every script is whole. A run
// again then leaves the book an uninterrupted run leaves.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

#include "helpers/run_moments.h"
#include "helpers/started_program.h"
#include "helpers/test_helpers.h"
#include "helpers/test_seed.h"
#include "patcher/patch_run.h"
#include "tools/book_maker.h"

namespace quillfader {
namespace {

using testing::Bytes;

const auto runLimit = std::chrono::seconds(60);
const std::string commandName = "!!!!!!!!.!!C";

struct KillCase {
    const char* what;
    tools::BookPlan plan;
    Text message;
    friend void PrintTo(const KillCase& c, std::ostream* os) { *os << c.what; }
};

// Runs the program in the folder to its end, or kills it `after` its start
// (SIGKILL, or TerminateProcess on Windows: no handler sees either).
testing::ChildEnd run(const testing::TempDir& dir,
                      std::optional<std::chrono::microseconds> after = {}) {
    testing::StartedProgram child({QUILLFADER_PATH}, {.folder = dir.path()});
    if (after) {
        std::this_thread::sleep_for(*after);
        child.kill();
    }
    return child.waitFor(runLimit);
}

std::string commandFor(const KillCase& c) {
    std::string command = "[Quillfader]\r\nOldName=a.tbk\r\nNewName=tagged.tbk\r\nTaggedObjs=" +
                          std::to_string(c.plan.scripts) + "\r\n";
    if (!c.message.empty()) command += "Message=" + c.message + "\r\n";
    return command;
}

class KillDuringTheRun : public ::testing::TestWithParam<KillCase> {};

TEST_P(KillDuringTheRun, EveryScriptIsWholeUntouchedOrStillTagged) {
    const KillCase& c = GetParam();
    testing::TempDir dir;
    tools::writeBook(dir.file("original"), c.plan);
    const Bytes original = dir.read("original");
    const testing::PatchResult reference = testing::patchBook(original, c.message);
    ASSERT_EQ(reference.finds.size(), static_cast<std::size_t>(c.plan.scripts));
    const std::int64_t wordBytes = c.message.empty() ? 2 : 0;

    // How long a whole run takes here, from the exec on, to spread the kills
    // over it.
    dir.write(commandName, commandFor(c));
    dir.write("tagged.tbk", original);
    auto began = std::chrono::steady_clock::now();
    testing::ChildEnd end = run(dir);
    auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - began);
    ASSERT_FALSE(end.killed);
    ASSERT_EQ(dir.read("tagged.tbk"), reference.book);

    std::printf("%s: kills over %lld us\n", c.what, static_cast<long long>(whole.count()));
    const std::uint64_t seed = testing::testSeed();
    testing::RunMoments moments(whole, seed);
    int cut = 0;
    const int rounds = testing::sanitizedBuild ? 8 : 16;
    for (int round = 0; round < rounds; ++round) {
        const std::string context = std::string(c.what) + ", seed " + std::to_string(seed) +
                                    ", round " + std::to_string(round);
        dir.write(commandName, commandFor(c));
        dir.write("tagged.tbk", original);
        end = run(dir, moments.next());
        ASSERT_FALSE(end.killed) << context;
        Bytes after = dir.read("tagged.tbk");
        ASSERT_EQ(after.size(), original.size()) << context;

        // Outside the scripts every byte is the book's own.
        std::size_t from = 0;
        std::size_t whole = 0;
        for (const auto& find : reference.finds) {
            auto start = static_cast<std::size_t>(find.marker - wordBytes);
            auto stop = static_cast<std::size_t>(find.marker + find.length);
            ASSERT_TRUE(
                std::equal(after.begin() + from, after.begin() + start, original.begin() + from))
                << context << ": bytes in front of the script at " << find.marker;
            auto head = static_cast<std::size_t>(find.marker + tagMarkerLength);
            bool isWhole = std::equal(after.begin() + start, after.begin() + stop,
                                      reference.book.begin() + start);
            bool tagged = std::equal(after.begin() + find.marker - 2, after.begin() + head,
                                     original.begin() + find.marker - 2);
            EXPECT_TRUE(isWhole || tagged)
                << context << ": the script at " << find.marker << " is cut";
            whole += isWhole;
            from = stop;
        }
        EXPECT_TRUE(std::equal(after.begin() + from, after.end(), original.begin() + from))
            << context;
        const bool commandFileKept = std::filesystem::exists(dir.path() / commandName);
        if (!commandFileKept) {
            EXPECT_EQ(whole, reference.finds.size()) << context;
        }
        if (testing::endedByKill(end) && commandFileKept) ++cut;
        if (!testing::endedByKill(end)) moments.ranToItsEnd();

        // A run again finishes what the killed one left.
        if (!commandFileKept) dir.write(commandName, commandFor(c));
        ASSERT_FALSE(run(dir).killed) << context;
        EXPECT_TRUE(dir.read("tagged.tbk") == reference.book) << context << ": run again";
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(cut, 0) << "no kill came while the book was being patched";
}

// Dense books, where nearby scripts share a write of many pages, and books
// of long scripts that span pages; the sanitizers' build takes a quarter.
constexpr std::uint64_t scale = testing::sanitizedBuild ? 4 : 1;
INSTANTIATE_TEST_SUITE_P(
    Books, KillDuringTheRun,
    ::testing::Values(
        KillCase{"dense", {(16 << 20) / scale, static_cast<int>(25000 / scale), 20, 200, 7}, ""},
        KillCase{"dense, stamped",
                 {(16 << 20) / scale, static_cast<int>(25000 / scale), 20, 200, 8},
                 "Script removed"},
        KillCase{"long scripts",
                 {(16 << 20) / scale, static_cast<int>(400 / scale), 3000, 30000, 9},
                 ""},
        KillCase{"long scripts, stamped",
                 {(16 << 20) / scale, static_cast<int>(400 / scale), 3000, 30000, 10},
                 "Gone"}),
    [](const auto& info) { return std::to_string(info.index); });

}  // namespace
}  // namespace quillfader
