// The built program in a small address space: at whatever limit it starts,
// an allocation that fails ends the run as "Out of memory" with exit status
// 0 and the command file kept; it never aborts.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "helpers/failure_report.h"
#include "helpers/started_program.h"
#include "helpers/test_helpers.h"
#include "tools/book_maker.h"

namespace quillfader {
namespace {

TEST(OutOfMemory, NeverAborts) {
    if (testing::sanitizedBuild) GTEST_SKIP() << "the sanitizers need a large address space";
    testing::TempDir dir;
    constexpr int scripts = 20000;
    tools::writeBook(dir.file("original"), {2 << 20, scripts, 12, 40, 5});
    const testing::Bytes original = dir.read("original");
    const std::string command =
        "[Quillfader]\r\nOldName=a.tbk\r\nNewName=tagged.tbk\r\nTaggedObjs=" +
        std::to_string(scripts) + "\r\n";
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

}  // namespace
}  // namespace quillfader
