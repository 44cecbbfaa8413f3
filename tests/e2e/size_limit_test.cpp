// The file-size limit against the run's writes: a patch that ends right at
// the limit is made; a limit lowered while the run works cuts the next write
// at its byte, and the script that write was blanking stays tagged.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "helpers/failure_report.h"
#include "helpers/program_run.h"
#include "helpers/script_states.h"
#include "helpers/started_program.h"
#include "helpers/stop_after_read.h"
#include "helpers/tagged_book.h"
#include "tools/book_maker.h"

namespace quillfader {
namespace {

using testing::Bytes;

const auto runLimit = std::chrono::seconds(60);
const std::string commandName = "!!!!!!!!.!!C";
const std::string title = "Shareware Quillfader - V1.3\r\nWorking.....\r\n";

// A script at 2900 whose patch runs to 3200, past the book's 3000 bytes.
TEST(SizeLimit, APatchEndingAtTheLimitIsMade) {
    const Bytes book = testing::taggedBook(3000, {{2898, 300}});
    for (std::uint64_t limit : {3200u, 3199u}) {
        testing::TempDir dir;
        tools::writeCommandFile(dir.file(commandName), {"a.tbk", "tagged.tbk", 1, ""});
        dir.write("tagged.tbk", book);
        auto result = testing::runProgram(dir, {.fileSizeLimit = limit});
        EXPECT_EQ(result.exitStatus, 0);
        const bool fits = limit == 3200;
        EXPECT_EQ(testing::withAddressesMasked(result.output),
                  title + (fits ? " 1  /  1\r\n" : testing::maskedReport("Disk full")))
            << limit;
        EXPECT_EQ(std::filesystem::file_size(dir.path() / "tagged.tbk"), fits ? 3200u : 3000u);
        EXPECT_EQ(std::filesystem::exists(dir.path() / commandName), !fits) << limit;
    }
}

// The limit is asked at the first write; lowered after it, into the book's
// third piece, it cuts a later batch of writes there.
TEST(SizeLimit, ALimitLoweredUnderTheRunLeavesEveryScriptTagged) {
    constexpr int scripts = 2000;
    testing::TempDir dir;
    tools::writeBook(dir.file("original"), {4 << 20, scripts, 20, 200, 43});
    const Bytes original = dir.read("original");
    const testing::PatchResult reference = testing::patchBook(original, "");
    for (rlim_t limit : {rlim_t{150000}, rlim_t{131072 + 4096}, rlim_t{170001}}) {
        const std::string context = "limit " + std::to_string(limit);
        tools::writeCommandFile(dir.file(commandName), {"a.tbk", "tagged.tbk", scripts, ""});
        dir.write("tagged.tbk", original);
        testing::StartedProgram run({QUILLFADER_PATH},
                                    {.folder = dir.path(), .output = ".stdout", .traced = true});
        ASSERT_TRUE(testing::stopAfterRead(
            run.pid(), 2,
            [&] {
                const rlimit lowered{limit, limit};
                ASSERT_EQ(::prlimit(run.pid(), RLIMIT_FSIZE, &lowered, nullptr), 0);
            },
            runLimit))
            << context << ": the run was not held there";
        testing::ChildEnd end = run.waitFor(runLimit);
        ASSERT_FALSE(end.killed) << context;
        EXPECT_EQ(testing::shellStatus(end.status), 0) << context;
        Bytes out = dir.read(".stdout");
        EXPECT_TRUE(testing::withAddressesMasked(std::string(out.begin(), out.end()))
                        .ends_with(testing::maskedReport("Disk full")))
            << context;
        EXPECT_TRUE(std::filesystem::exists(dir.path() / commandName)) << context;

        const Bytes after = dir.read("tagged.tbk");
        const testing::ScriptStates states = testing::scriptStates(original, reference, "", after);
        EXPECT_TRUE(after == states.expected && states.inOrder)
            << context << ": a script is neither whole, blanked nor untouched";
        EXPECT_EQ(states.whole, 0u) << context;
        EXPECT_GT(states.blanked, 0u) << context;
        EXPECT_TRUE(std::equal(after.begin() + static_cast<std::ptrdiff_t>(limit), after.end(),
                               original.begin() + static_cast<std::ptrdiff_t>(limit)))
            << context << ": a byte past the limit changed";

        // A run again, without the limit, finds every script and finishes.
        auto again = testing::runProgram(dir);
        EXPECT_EQ(again.exitStatus, 0) << context;
        EXPECT_TRUE(dir.read("tagged.tbk") == reference.book) << context << ": run again";
        EXPECT_FALSE(std::filesystem::exists(dir.path() / commandName)) << context;
    }
}

}  // namespace
}  // namespace quillfader
