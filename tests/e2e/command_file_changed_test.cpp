// A second job's command file written while a run works on the book, moved
// over the name or rewritten in place: the run deletes only the file it read,
// so the new one stays, and the run ends as when the command file cannot be
// deleted, with its patch finished.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "helpers/failure_report.h"
#include "helpers/started_program.h"
#include "helpers/stop_after_read.h"
#include "helpers/test_helpers.h"
#include "patcher/patch_run.h"
#include "tools/book_maker.h"

namespace quillfader {
namespace {

using testing::Bytes;

// Given to the hold and to the wait for the end separately, so neither eats into the other's time.
const auto runLimit = std::chrono::seconds(60);
const std::string commandName = "!!!!!!!!.!!C";

// Both values go in unchecked, and each line ends in CRLF: ("other.tbk", 7) gives
// NewName=other.tbk and TaggedObjs=7.
std::string commandFor(const std::string& book, int scripts) {
    return "[Quillfader]\r\nOldName=a.tbk\r\nNewName=" + book +
           "\r\nTaggedObjs=" + std::to_string(scripts) + "\r\n";
}

TEST(CommandFileChanged, OnlyTheFileReadIsDeleted) {
    constexpr int scripts = 2000;
    testing::TempDir dir;
    tools::writeBook(dir.file("original"), {4 << 20, scripts, 20, 200, 41});
    const Bytes original = dir.read("original");
    // The reference is patched in this process with an empty message, matching a command file that
    // has no Message line.
    const Bytes patched = testing::patchBook(original, "").book;
    // Differs from the first command in both book and count, so the text left at the end tells
    // which file survived.
    const std::string second = commandFor("other.tbk", 7);
    struct Case {
        const char* what;
        void (*change)(const testing::TempDir&, const std::string&);
    };
    const Case cases[] = {
        {"moved over the name",
         [](const testing::TempDir& d, const std::string& text) {
             d.write("next", text);
             // The rename puts a different file under the name in one step, with its text already
             // complete.
             std::filesystem::rename(d.path() / "next", d.path() / commandName);
         }},
        {"rewritten in place",
         [](const testing::TempDir& d, const std::string& text) {
             // Truncating keeps the same file under the name; only its contents change, here to a
             // text 4 bytes shorter.
             std::ofstream file(d.path() / commandName, std::ios::binary | std::ios::trunc);
             file << text;
         }},
    };
    for (const Case& c : cases) {
        // Each case starts afresh, since the one before leaves the second command and a patched
        // book behind.
        dir.write(commandName, commandFor("tagged.tbk", scripts));
        dir.write("tagged.tbk", original);
        testing::StartedProgram run({QUILLFADER_PATH},
                                    {.folder = dir.path(), .output = ".stdout", .traced = true});
        ASSERT_TRUE(testing::stopAfterRead(
            run.pid(), 1, [&] { c.change(dir, second); }, runLimit))
            << c.what << ": the run was not held there";
        testing::ChildEnd end = run.waitFor(runLimit);
        ASSERT_FALSE(end.killed) << c.what;
        // The failure shows only in the output; the exit status is still 0.
        EXPECT_EQ(testing::shellStatus(end.status), 0) << c.what;
        Bytes out = dir.read(".stdout");
        EXPECT_TRUE(testing::withAddressesMasked(std::string(out.begin(), out.end()))
                        .ends_with(testing::maskedReport("Path/File access error")))
            << c.what;
        ASSERT_TRUE(std::filesystem::exists(dir.path() / commandName)) << c.what;
        Bytes kept = dir.read(commandName);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), second) << c.what;
        // Compared inside EXPECT_TRUE so that a mismatch doesn't print two books of about 4 MiB.
        EXPECT_TRUE(dir.read("tagged.tbk") == patched) << c.what;
    }
}

}  // namespace
}  // namespace quillfader
