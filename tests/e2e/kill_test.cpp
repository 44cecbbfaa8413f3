// The built program killed outright (SIGKILL, which no handler sees) at
// random moments of a run: no script's head (its length word and marker, or
// its stamp's first bytes) has changed while its text is not yet blank, no
// byte outside the scripts changes, and the command file stays unless every
// script is whole. A run again then leaves the book an uninterrupted run
// leaves, but for the heads a kill cut inside their write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

#include "helpers/crash_states.h"
#include "helpers/run_moments.h"
#include "helpers/started_program.h"
#include "helpers/tagged_book.h"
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
    // The scripts' heads across page edges, one for each slot of the plan,
    // at each offset from 12 bytes in front of its edge to 2 past it.
    bool headsOnPageEdges = false;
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

// The plan's scripts with their markers around page edges, over 'b'.
Bytes headsOnPageEdges(const tools::BookPlan& plan) {
    const std::uint64_t slot = plan.size / static_cast<std::uint64_t>(plan.scripts) / 4096 * 4096;
    std::mt19937_64 random(plan.seed);
    std::uniform_int_distribution<int> lengths(plan.minLength, plan.maxLength);
    std::vector<testing::ScriptAt> scripts;
    for (int s = 0; s < plan.scripts; ++s) {
        std::uint64_t marker = (static_cast<std::uint64_t>(s) + 1) * slot - 12 + s % 15;
        scripts.push_back({marker - 2, lengths(random)});
    }
    return testing::taggedBook(plan.size, scripts);
}

class KillDuringTheRun : public ::testing::TestWithParam<KillCase> {};

TEST_P(KillDuringTheRun, NoScriptTextStaysWithItsTagGone) {
    const KillCase& c = GetParam();
    testing::TempDir dir;
    if (c.headsOnPageEdges)
        dir.write("original", headsOnPageEdges(c.plan));
    else
        tools::writeBook(dir.file("original"), c.plan);
    const Bytes original = dir.read("original");
    const testing::PatchResult reference = testing::patchBook(original, c.message);
    ASSERT_EQ(reference.finds.size(), static_cast<std::size_t>(c.plan.scripts));
    const testing::CrashJudge judge(original, reference, c.message);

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
    std::size_t cutHeads = 0;
    const int rounds = testing::sanitizedBuild ? 8 : 16;
    for (int round = 0; round < rounds; ++round) {
        const std::string context = std::string(c.what) + ", seed " + std::to_string(seed) +
                                    ", round " + std::to_string(round);
        dir.write(commandName, commandFor(c));
        dir.write("tagged.tbk", original);
        end = run(dir, moments.next());
        ASSERT_FALSE(end.killed) << context;
        const Bytes after = dir.read("tagged.tbk");
        ASSERT_EQ(judge.failureIn(after), "") << context;
        std::size_t whole = 0;
        Bytes expected = reference.book;
        for (std::size_t s = 0; s < judge.scripts().size(); ++s) {
            const auto& script = judge.scripts()[s];
            whole += std::equal(after.begin() + script.start, after.begin() + script.end,
                                reference.book.begin() + script.start);
            // Its text is blank, but what is left of its tag may not be
            // found again.
            if (!judge.headCut(after, s)) continue;
            ++cutHeads;
            std::copy(after.begin() + script.start, after.begin() + script.headEnd,
                      expected.begin() + script.start);
        }
        const bool commandFileKept = std::filesystem::exists(dir.path() / commandName);
        if (!commandFileKept) {
            EXPECT_EQ(whole, reference.finds.size()) << context;
        }
        if (testing::endedByKill(end) && commandFileKept) ++cut;
        if (!testing::endedByKill(end)) moments.ranToItsEnd();

        // A run again finishes what the killed one left.
        if (!commandFileKept) dir.write(commandName, commandFor(c));
        ASSERT_FALSE(run(dir).killed) << context;
        EXPECT_TRUE(dir.read("tagged.tbk") == expected) << context << ": run again";
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(cut, 0) << "no kill came while the book was being patched";
    std::printf("%s: %zu heads cut by a kill\n", c.what, cutHeads);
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
                 "Gone"},
        KillCase{"heads across page edges",
                 {(16 << 20) / scale, static_cast<int>(2000 / scale), 20, 6000, 11},
                 "",
                 true},
        KillCase{"heads across page edges, stamped",
                 {(16 << 20) / scale, static_cast<int>(2000 / scale), 20, 6000, 12},
                 "Script removed",
                 true}),
    testing::byRowName);

}  // namespace
}  // namespace quillfader
