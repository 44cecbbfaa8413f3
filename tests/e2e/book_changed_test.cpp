// The target book changed by someone else while the run holds it open: given
// a new file under its name, or cut short. The run must not report a finish
// it did not make, nor grow the cut book back: it ends with error 75 through
// the failure report and keeps the command file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "helpers/failure_report.h"
#include "helpers/held_output.h"
#include "helpers/started_program.h"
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

}  // namespace
}  // namespace quillfader
