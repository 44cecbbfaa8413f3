// Two launches on one book, as a double click makes them: while the first
// run patches the book the second is refused before any write, and the
// first finishes as if it had been alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "helpers/failure_report.h"
#include "helpers/lock_and_state.h"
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
    // reads yet: its first write stops it mid-run, holding the book.
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ASSERT_GT(::fcntl(ends[1], F_SETPIPE_SZ, 4096), 0);
    testing::StartedProgram first({QUILLFADER_PATH},
                                  {.folder = dir.path(), .outputStream = ends[1]});
    ::close(ends[1]);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!testing::locked(dir.file("tagged.tbk")) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(testing::locked(dir.file("tagged.tbk"))) << "the first run never took the book";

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
    char buffer[65536];
    while (::read(ends[0], buffer, sizeof buffer) > 0) {
    }
    ::close(ends[0]);
    end = first.waitFor(std::chrono::seconds(60));
    ASSERT_FALSE(end.killed);
    EXPECT_EQ(testing::shellStatus(end.status), 0);
    EXPECT_TRUE(dir.read("tagged.tbk") == patched);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "!!!!!!!!.!!C"));
}

}  // namespace
}  // namespace quillfader
