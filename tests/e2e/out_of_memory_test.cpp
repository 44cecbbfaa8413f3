// The built program in a small address space: at whatever limit it starts,
// an allocation that fails ends the run as "Out of memory" with exit status
// 0 and the command file kept; it never aborts.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "helpers/failure_report.h"
#include "helpers/started_program.h"
#include "helpers/test_helpers.h"
#include "tmux_session.h"
#include "tools/book_maker.h"

namespace quillfader {
namespace {

class OutOfMemory : public ::testing::Test {
  protected:
    void SetUp() override {
        if (testing::sanitizedBuild) GTEST_SKIP() << "the sanitizers need a large address space";
    }
    // The book of the plan, kept as `original`, and the command file of a
    // run over it.
    void makeBook(const tools::BookPlan& plan) {
        tools::writeBook(dir.file("original"), plan);
        original = dir.read("original");
        command = "[Quillfader]\r\nOldName=a.tbk\r\nNewName=tagged.tbk\r\nTaggedObjs=" +
                  std::to_string(plan.scripts) + "\r\n";
    }

    testing::TempDir dir;
    testing::Bytes original;
    std::string command;
};

TEST_F(OutOfMemory, NeverAborts) {
    makeBook({2 << 20, 20000, 12, 40, 5});
    const std::string finished = " 20000  /  20000\r\n";
    const std::string inRun = testing::maskedReport("Out of memory");
    const std::string atStart = "\r\nOut of memory\r\n";

    // From too little to start at all up to enough for the whole run, in
    // steps smaller than any allocation of the run's.
    int started = 0;
    for (std::uint64_t limit = 3 << 20; limit <= 10 << 20; limit += 128 << 10) {
        const std::string context = "a limit of " + std::to_string(limit) + " bytes";
        dir.write("!!!!!!!!.!!C", command);
        dir.write("tagged.tbk", original);
        testing::ChildEnd end;
        try {
            testing::StartedProgram run(
                {QUILLFADER_PATH},
                {.folder = dir.path(), .output = ".stdout", .addressSpaceLimit = limit});
            end = run.waitFor(std::chrono::seconds(60));
        } catch (const std::runtime_error&) {
            continue;  // too little for the exec
        }
        ASSERT_FALSE(end.killed) << context;
        testing::Bytes bytes = dir.read(".stdout");
        const std::string out = testing::withAddressesMasked({bytes.begin(), bytes.end()});
        // The loader could not map the program's libraries.
        if (testing::shellStatus(end.status) == 127 && out.empty()) continue;
        ++started;
        EXPECT_EQ(testing::shellStatus(end.status), 0) << context;
        const bool kept = std::filesystem::exists(dir.path() / "!!!!!!!!.!!C");
        if (out.ends_with(finished))
            EXPECT_FALSE(kept) << context;
        else
            EXPECT_TRUE(kept && (out.ends_with(inRun) || out == atStart)) << context << ":\n"
                                                                          << out.substr(0, 200);
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(started, 0) << "no limit let the program start";
}

// On a large terminal the report draws the last frame, of the terminal's
// size, before its text: the room kept covers that drawing too, so that a
// run that memory cuts short once its screen is up ends through the report,
// and none aborts. 250 by 1000 cells, and 1000 by 1000, the largest screen.
TEST_F(OutOfMemory, OnALargeTerminalTheReportIsDrawnToo) {
    if (!testing::haveTmux()) GTEST_SKIP() << "SKIPPED: tmux is not installed";
    makeBook({1 << 20, 400, 100, 400, 7});
    const std::string report = "Out of memory in line No line number in module QUILLF13";
    for (auto [columns, rows] : {std::pair{250, 1000}, std::pair{1000, 1000}}) {
        // Once a limit lets the run take its room, every higher one does: from
        // there on the run ends through the report or finishes.
        bool roomTaken = false;
        int reported = 0;
        for (std::uint64_t limit = 3 << 20; limit <= 12 << 20; limit += 256 << 10) {
            const std::string context = std::to_string(columns) + "x" + std::to_string(rows) +
                                        ", a limit of " + std::to_string(limit) + " bytes";
            dir.write("!!!!!!!!.!!C", command);
            dir.write("tagged.tbk", original);
            std::filesystem::remove(dir.path() / "rc");
            // Keys from the null device: the run ends without one.
            testing::TmuxSession tmux("cd " + testing::shellQuote(dir.path().string()) +
                                          " && (ulimit -v " + std::to_string(limit >> 10) +
                                          " && LANG=C.UTF-8 " QUILLFADER_PATH
                                          " </dev/null; echo $? > rc.new); mv rc.new rc; " +
                                          testing::titleCommand("ended") + "; sleep 600",
                                      columns, rows);
            ASSERT_TRUE(tmux.waitForTitle("ended")) << context;
            const testing::Bytes rc = dir.read("rc");
            const std::vector<std::string> shownRows = tmux.rows();
            auto shown = [&](const std::string& text) {
                for (const std::string& row : shownRows)
                    if (row.starts_with(text)) return true;
                return false;
            };
            const bool finished = !std::filesystem::exists(dir.path() / "!!!!!!!!.!!C");
            roomTaken = roomTaken || finished || shown(report);
            reported += shown(report);
            if (roomTaken) {
                EXPECT_EQ(std::string(rc.begin(), rc.end()), "0\n") << context;
                EXPECT_TRUE(finished || shown(report)) << context;
            }
            if (::testing::Test::HasFailure()) return;
        }
        EXPECT_GT(reported, 0) << columns << "x" << rows << ": no limit ended through the report";
    }
}

}  // namespace
}  // namespace quillfader
