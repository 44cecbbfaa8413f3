// The target book changed by someone else while the run holds it open: given
// a new file under its name, or cut short. The run must not report a finish
// it did not make, nor grow the cut book back: it ends with error 75 through
// the failure report and keeps the command file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

#include "helpers/failure_report.h"
#include "helpers/held_output.h"
#include "helpers/started_program.h"
#include "helpers/stop_after_read.h"
#include "helpers/test_helpers.h"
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

// Cut to nothing right after a read of the book, then let go on: the run
// writes nothing more into the cut book, although it holds the piece it has
// just read and the patches it finds there. Cuts after the first read, in
// the middle and near the end of the 256 pieces.
TEST(BookChanged, TruncatedMidRunIsNotGrownBack) {
    testing::TempDir dir;
    constexpr int scripts = 25000;
    tools::writeBook(dir.file("original"), {16 << 20, scripts, 20, 200, 31});
    const Bytes original = dir.read("original");

    for (int read : {1, 2, 128, 250}) {
        const std::string context = "cut after read " + std::to_string(read);
        dir.write(commandName, commandFor(scripts));
        dir.write("tagged.tbk", original);
        testing::StartedProgram run({QUILLFADER_PATH},
                                    {.folder = dir.path(), .output = ".stdout", .traced = true});
        ASSERT_TRUE(testing::stopAfterRead(
            run.pid(), read, [&] { std::filesystem::resize_file(dir.path() / "tagged.tbk", 0); },
            runLimit))
            << context << ": the run was not held there";
        testing::ChildEnd end = run.waitFor(runLimit);

        ASSERT_FALSE(end.killed) << context;
        EXPECT_EQ(testing::shellStatus(end.status), 0) << context;
        EXPECT_EQ(std::filesystem::file_size(dir.path() / "tagged.tbk"), 0u)
            << context << ": the cut book grew back";
        Bytes bytes = dir.read(".stdout");
        std::string out = testing::withAddressesMasked(std::string(bytes.begin(), bytes.end()));
        EXPECT_TRUE(out.ends_with(accessError))
            << context << ": " << out.substr(out.size() - std::min<std::size_t>(out.size(), 200));
        EXPECT_TRUE(std::filesystem::exists(dir.path() / commandName)) << context;
    }
}

}  // namespace
}  // namespace quillfader
