// Two launches on one book, as a double click makes them: while the first
// run patches the book the second is refused before any write, and the
// first finishes as if it had been alone.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "helpers/failure_report.h"
#include "helpers/held_output.h"
#include "helpers/started_program.h"
#include "helpers/test_helpers.h"
#include "patcher/patch_run.h"
#include "tools/book_maker.h"

namespace quillfader {
namespace {

using testing::Bytes;

TEST(TwoRunsAtOnce, TheSecondIsRefusedAndWritesNothing) {
    testing::TempDir dir;
    // Enough scripts that the first run's progress lines come to more than
    // one write of its output.
    const int scripts = 8000;
    tools::BookPlan plan{4 << 20, scripts, 20, 200, 21};
    tools::writeBook(dir.file("tagged.tbk"), plan);
    const Bytes original = dir.read("tagged.tbk");
    const Bytes patched = testing::patchBook(original, "").book;
    dir.write("!!!!!!!!.!!C", "[Quillfader]\r\nOldName=a.tbk\r\nNewName=tagged.tbk\r\nTaggedObjs=" +
                                  std::to_string(scripts) + "\r\n");

    // The first run writes its output to a pipe of one page that nobody
    // reads yet: its first write, which comes after it has taken the book,
    // stops it mid-run.
    testing::HeldOutput output;
    testing::StartedProgram first({QUILLFADER_PATH},
                                  {.folder = dir.path(), .outputStream = output.writeEnd()});
    output.started();
    ASSERT_TRUE(output.holds(first.pid(), std::chrono::seconds(20)))
        << "the first run never waited on its output";

    testing::StartedProgram second({QUILLFADER_PATH}, {.folder = dir.path(), .output = ".stdout"});
    testing::ChildEnd end = second.waitFor(std::chrono::seconds(60));
    ASSERT_FALSE(end.killed);
    EXPECT_EQ(testing::shellStatus(end.status), 0);
    Bytes out = dir.read(".stdout");
    EXPECT_EQ(testing::withAddressesMasked(std::string(out.begin(), out.end())),
              "Shareware Quillfader - V1.3\r\nWorking.....\r\n" +
                  testing::maskedReport("Permission denied"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "!!!!!!!!.!!C"));

    // The first run, its output read, goes on to the end alone.
    output.drain(std::chrono::seconds(60));
    end = first.waitFor(std::chrono::seconds(60));
    ASSERT_FALSE(end.killed);
    EXPECT_EQ(testing::shellStatus(end.status), 0);
    EXPECT_TRUE(dir.read("tagged.tbk") == patched);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "!!!!!!!!.!!C"));
}

}  // namespace
}  // namespace quillfader
