// The Windows refusals end to end: the built quillfader-check must say how
// the built quillfader then fails in the folder, and change nothing there.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/check_verdict.h"
#include "helpers/program_run.h"
#include "helpers/tagged_book.h"

namespace quillfader {
namespace {

const std::string commandName = "!!!!!!!!.!!C";

void writeTwoScripts(const testing::TempDir& dir) {
    dir.write("tagged.tbk", testing::taggedBook(160, {{38, 20}, {98, 20}}));
    dir.write(commandName,
              "[Quillfader]\r\nOldName=source.tbk\r\nNewName=tagged.tbk\r\nTaggedObjs=2\r\n");
}

// The check, then the run; what went wrong, empty for nothing. The folder's
// own time is left out: the runner keeps the child's output in the folder
// while it runs.
std::string checkThenRun(const testing::TempDir& dir, const std::string& failure,
                         const std::string& told) {
    testing::Snapshot before = testing::snapshotOf(dir.path());
    auto check = testing::runChild({testing::besideThisTest(QUILLFADER_CHECK_FILE_NAME)}, dir);
    testing::Snapshot after = testing::snapshotOf(dir.path());
    before.erase(".");
    after.erase(".");
    std::string problem = after == before ? "" : "the check changed the folder; ";
    auto run = testing::runProgram(dir);
    return problem +
           testing::verdictProblem(check.exitStatus, check.output, run.output, failure, told);
}

TEST(WindowsCheckRefusal, AReadOnlyBook) {
    testing::TempDir dir;
    writeTwoScripts(dir);
    ASSERT_TRUE(SetFileAttributesA(dir.file("tagged.tbk").c_str(), FILE_ATTRIBUTE_READONLY));
    // Wine run by root lets such a file be opened for writing, which Windows
    // refuses: there the run writes it. The suite runs again as an ordinary
    // user for this.
    HANDLE probe = CreateFileA(dir.file("tagged.tbk").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        GTEST_SKIP() << "this system opens a file with the read-only attribute for writing "
                        "(Wine run by root)";
    }
    EXPECT_EQ(checkThenRun(dir, "Path/File access error",
                           "Likely cause: the book may only be read: a run fails at its first "
                           "patch and writes nothing. It has the read-only attribute: clear it "
                           "with attrib -r \"tagged.tbk\" or untick Read-only in its Properties"),
              "");
}

TEST(WindowsCheckRefusal, AReadOnlyCommandFile) {
    testing::TempDir dir;
    writeTwoScripts(dir);
    ASSERT_TRUE(SetFileAttributesA(dir.file(commandName).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(checkThenRun(dir, "Path/File access error",
                           "Likely cause: the command file has the read-only attribute: a run "
                           "patches the book, then fails and keeps the command file; a run again, "
                           "once the file can be deleted, finds the book finished and ends on the "
                           "error screen with \"this pass modified 0 tags\". Before the run: "
                           "attrib -r !!!!!!!!.!!C"),
              "");
}

// Another program reads the command file and shares it for reading alone:
// the run reads it too, but cannot delete it.
TEST(WindowsCheckRefusal, ACommandFileHeldWithoutSharingItsDeletion) {
    testing::TempDir dir;
    writeTwoScripts(dir);
    HANDLE held = CreateFileA(dir.file(commandName).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(checkThenRun(dir, "File not found", ""), "");
    CloseHandle(held);
}

// Held as a run holds it: the lock on the one byte far past the end of any
// book that every run takes.
TEST(WindowsCheckRefusal, ABookThatAnotherRunHolds) {
    testing::TempDir dir;
    writeTwoScripts(dir);
    HANDLE book = CreateFileA(dir.file("tagged.tbk").c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(book, INVALID_HANDLE_VALUE);
    OVERLAPPED at{};
    at.OffsetHigh = 1u << 30;
    ASSERT_TRUE(
        LockFileEx(book, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at));
    EXPECT_EQ(
        checkThenRun(dir, "Permission denied", "(error 70; another run or program holds the book)"),
        "");
    UnlockFileEx(book, 0, 1, 0, &at);
    CloseHandle(book);
}

}  // namespace
}  // namespace quillfader
