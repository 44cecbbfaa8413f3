// Each refusal a run can meet on the way, in a folder of its own: the built
// quillfader-check, which writes nothing, must say how the built quillfader
// then fails there, and leave every byte, time and entry as it was. Where
// permissions matter both run as an ordinary user, also when the suite runs
// as root.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "e2e/check_verdict.h"
#include "helpers/lock_and_state.h"
#include "helpers/ordinary_user.h"
#include "helpers/started_program.h"
#include "helpers/tagged_book.h"
#include "tools/book_maker.h"

namespace quillfader {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

const std::string commandName = "!!!!!!!!.!!C";

std::string commandFile(const std::string& book, int taggedObjs) {
    return "[Quillfader]\r\nOldName=source.tbk\r\nNewName=" + book +
           "\r\nTaggedObjs=" + std::to_string(taggedObjs) + "\r\n";
}

struct Ended {
    int status = -1;
    std::string output;
};

// Runs the program in the folder, its output to a file outside it, so that
// the folder holds only what the program itself makes there.
Ended runIn(const fs::path& folder, const std::string& program, std::vector<std::string> arguments,
            std::optional<std::uint64_t> fileSizeLimit,
            std::optional<std::uint64_t> descriptorLimit = {}) {
    char name[] = "/tmp/qf-output-XXXXXX";
    int output = ::mkostemp(name, O_CLOEXEC);
    if (output < 0) throw std::runtime_error("no output file");
    ::unlink(name);
    arguments.insert(arguments.begin(), program);
    Ended ended;
    {
        testing::StartedProgram child(arguments, {.folder = folder,
                                                  .outputStream = output,
                                                  .fileSizeLimit = fileSizeLimit,
                                                  .descriptorLimit = descriptorLimit});
        testing::ChildEnd end = child.waitFor(std::chrono::seconds(60));
        ended.status = end.killed ? -1 : testing::shellStatus(end.status);
    }
    char buffer[4096];
    for (off_t at = 0;;) {
        ssize_t got = ::pread(output, buffer, sizeof buffer, at);
        if (got <= 0) break;
        ended.output.append(buffer, static_cast<std::size_t>(got));
        at += got;
    }
    ::close(output);
    return ended;
}

// The built programs, or their copies where the ordinary user reaches them.
struct Programs {
    std::string check = QUILLFADER_CHECK_PATH;
    std::string run = QUILLFADER_PATH;
};

// The check, then the run, in the folder; what went wrong, empty for nothing.
// With no failure both must say that the run ends silently.
std::string checkThenRun(const fs::path& folder, const std::string& failure,
                         const std::string& told = "",
                         std::optional<std::uint64_t> fileSizeLimit = {},
                         const Programs& programs = {}) {
    const testing::Snapshot before = testing::snapshotOf(folder);
    Ended check = runIn(folder, programs.check, {}, fileSizeLimit);
    std::string problem;
    if (testing::snapshotOf(folder) != before) problem += "the check changed the folder; ";
    Ended run = runIn(folder, programs.run, {}, fileSizeLimit);
    if (!failure.empty())
        return problem +
               testing::verdictProblem(check.status, check.output, run.output, failure, told);
    if (check.status != 0 || check.output.find("The run ends silently.") == std::string::npos)
        problem += "the check does not say the run ends silently:\n" + check.output;
    if (run.status != 0) problem += "the run does not end silently:\n" + run.output;
    return problem;
}

struct Refusal {
    const char* what;
    std::string failure;  // the text the run fails with
    std::string told;     // what the check also says of it
    bool ordinaryUser;    // both programs run as one
    // Makes the folder's refusal; the reason when this system cannot.
    std::function<std::optional<std::string>(const TempDir&)> make;
    std::function<void(const TempDir&)> undo = [](const TempDir&) {};
    std::optional<std::uint64_t> fileSizeLimit{};
    friend void PrintTo(const Refusal& r, std::ostream* os) { *os << r.what; }
};

const testing::Bytes twoScripts = testing::taggedBook(160, {{38, 20}, {98, 20}});

// A book and its command file, where the run would end silently.
void writeTwoScripts(const TempDir& dir) {
    dir.write("tagged.tbk", twoScripts);
    dir.write(commandName, commandFile("tagged.tbk", 2));
}

std::optional<std::string> shell(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) == 0) return std::nullopt;
    return testing::refusedHere("run `" + command + "`", "refused");
}

// A tmpfs of 1 MiB on the folder, holding a book of 64 KiB of data and a
// 64 KiB hole after it, with a script whose patch reaches 6 pages into the
// hole; then filled until `freePages` pages are left.
std::optional<std::string> bookOverAHole(const TempDir& dir, std::uint64_t freePages) {
    if (::mount("quillfader", dir.path().c_str(), "tmpfs", 0, "size=1m") != 0)
        return testing::refusedHere("mount a tmpfs", std::strerror(errno));
    dir.write("tagged.tbk", testing::taggedBook(65536, {{60000, 30000}}));
    fs::resize_file(dir.path() / "tagged.tbk", 131072);
    dir.write(commandName, commandFile("tagged.tbk", 1));
    struct statvfs st {};
    if (::statvfs(dir.path().c_str(), &st) != 0 || st.f_frsize != 4096)
        return "the tmpfs has no 4 KiB pages";
    if (st.f_bavail < freePages) return "the tmpfs is too small";
    dir.write("filler", testing::Bytes((st.f_bavail - freePages) * st.f_frsize, 'f'));
    return std::nullopt;
}

void unmount(const TempDir& dir) {
    ::umount2(dir.path().c_str(), MNT_DETACH);
}

void chmodOrThrow(const fs::path& path, fs::perms perms) {
    fs::permissions(path, perms, fs::perm_options::replace);
}

class CheckRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(CheckRefusal, TheCheckTellsTheRunsFailureAndChangesNothing) {
    const Refusal& r = GetParam();
    if (r.ordinaryUser)
        if (auto why = testing::whyNoOrdinaryUser()) GTEST_SKIP() << *why;
    TempDir dir;
    if (auto why = r.make(dir)) {
        r.undo(dir);
        GTEST_SKIP() << *why;
    }
    std::string problem;
    if (r.ordinaryUser) {
        // The user's own files, so that only the refusal made stands in the
        // way; and programs it can start wherever the build lies.
        testing::handToOrdinaryUser(dir.path());
        const testing::ReachableCopies copies({QUILLFADER_CHECK_PATH, QUILLFADER_PATH});
        const Programs programs{copies.of(QUILLFADER_CHECK_PATH), copies.of(QUILLFADER_PATH)};
        problem = testing::asOrdinaryUser(
            [&] { return checkThenRun(dir.path(), r.failure, r.told, r.fileSizeLimit, programs); });
    } else {
        problem = checkThenRun(dir.path(), r.failure, r.told, r.fileSizeLimit);
    }
    r.undo(dir);
    EXPECT_EQ(problem, "");
}

// A limit on open files that leaves the run too few for its channels: the
// check, holding what the run holds besides them, meets the limit where the
// run does, at the command file or at the book.
TEST(CheckRefusal, AFewOpenFilesEndTheCheckAsTheyEndTheRun) {
    if (testing::sanitizedBuild)
        GTEST_SKIP() << "the sanitizers' runtime holds descriptors of its own";
    const std::string notLaunched = "This program was not launched from ToolBook.";
    const struct {
        std::uint64_t limit;
        std::string run, check;
    } cases[] = {
        {5, "ERROR:                 " + notLaunched, "error screen:\n  " + notLaunched},
        {6, "ERROR:                 " + notLaunched, "error screen:\n  " + notLaunched},
        {7, "Path/File access error in line", "fails with \"Path/File access error\""},
        {8, " 2  /  2\r\n", "The run ends silently."},
    };
    for (const auto& c : cases) {
        TempDir dir;
        writeTwoScripts(dir);
        const Ended check = runIn(dir.path(), QUILLFADER_CHECK_PATH, {}, {}, c.limit);
        const Ended run = runIn(dir.path(), QUILLFADER_PATH, {}, {}, c.limit);
        EXPECT_NE(check.output.find(c.check), std::string::npos)
            << "limit " << c.limit << ", the check said:\n"
            << check.output;
        EXPECT_NE(run.output.find(c.run), std::string::npos)
            << "limit " << c.limit << ", the run said:\n"
            << run.output;
    }
}

// Another run holds the book: it writes its progress lines to a pipe of one
// page that nobody reads, and stops there, mid-run, with the book locked.
TEST(CheckRefusal, ABookThatAnotherRunHolds) {
    TempDir held, dir;
    constexpr int scripts = 8000;
    tools::writeBook(held.file("tagged.tbk"), {4 << 20, scripts, 20, 200, 21});
    held.write(commandName, commandFile("tagged.tbk", scripts));
    dir.write(commandName, commandFile(held.file("tagged.tbk"), scripts));

    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ASSERT_GT(::fcntl(ends[1], F_SETPIPE_SZ, 4096), 0);
    const int capacity = ::fcntl(ends[1], F_GETPIPE_SZ);
    testing::StartedProgram first({QUILLFADER_PATH},
                                  {.folder = held.path(), .outputStream = ends[1]});
    ::close(ends[1]);
    // Locked, and still: the pipe is full and the run sleeps on it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto still = [&] {
        int queued = 0;
        return testing::locked(held.file("tagged.tbk")) &&
               ::ioctl(ends[0], FIONREAD, &queued) == 0 && queued == capacity &&
               testing::processState(first.pid()) == 'S';
    };
    while (!still() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(still()) << "the first run never stopped holding the book";

    const testing::Snapshot book = testing::snapshotOf(held.path());
    EXPECT_EQ(checkThenRun(dir.path(), "Permission denied",
                           "(error 70; another run or program holds the book)"),
              "");
    EXPECT_TRUE(testing::snapshotOf(held.path()) == book) << "the held book changed";

    char buffer[65536];
    while (::read(ends[0], buffer, sizeof buffer) > 0) {
    }
    ::close(ends[0]);
    EXPECT_FALSE(first.waitFor(std::chrono::seconds(60)).killed);
}

// The cause the check gives for a book the run may only read, up to its fix.
const std::string readOnlyBook =
    "Likely cause: the book may only be read: a run fails at its first patch and writes nothing. ";

const fs::perms readOnlyFile =
    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
const fs::perms lockedFolder = fs::perms::owner_read | fs::perms::owner_exec |
                               fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec;
const fs::perms openFolder = fs::perms::owner_all | lockedFolder;

INSTANTIATE_TEST_SUITE_P(
    Folder, CheckRefusal,
    ::testing::Values(
        Refusal{"a read-only book", "Path/File access error",
                "(error 75; the system said \"Permission denied\") on tagged.tbk.\n" +
                    readOnlyBook + "Give it write permission: chmod u+w 'tagged.tbk'",
                true,
                [](const TempDir& dir) -> std::optional<std::string> {
                    writeTwoScripts(dir);
                    chmodOrThrow(dir.path() / "tagged.tbk", readOnlyFile);
                    return std::nullopt;
                }},
        Refusal{"a folder without write permission", "Path/File access error",
                "Likely cause: the system will not let this user delete files in the current "
                "folder: a run patches the book, then fails and keeps the command file",
                true,
                [](const TempDir& dir) -> std::optional<std::string> {
                    writeTwoScripts(dir);
                    chmodOrThrow(dir.path(), lockedFolder);
                    return std::nullopt;
                },
                [](const TempDir& dir) { chmodOrThrow(dir.path(), openFolder); }},
        Refusal{"a missing book in a folder without write permission", "Path/File access error", "",
                true,
                [](const TempDir& dir) -> std::optional<std::string> {
                    dir.write(commandName, commandFile("tagged.tbk", 0));
                    chmodOrThrow(dir.path(), lockedFolder);
                    return std::nullopt;
                },
                [](const TempDir& dir) { chmodOrThrow(dir.path(), openFolder); }},
        Refusal{"a read-only command file", "Path/File access error",
                "Likely cause: the command file has no write permission: a run patches the book, "
                "then fails and keeps the command file; a run again, once the file can be deleted, "
                "finds the book finished and ends on the error screen with \"this pass modified 0 "
                "tags\". Before the run: chmod u+w '!!!!!!!!.!!C'",
                false,
                [](const TempDir& dir) -> std::optional<std::string> {
                    writeTwoScripts(dir);
                    chmodOrThrow(dir.path() / commandName, readOnlyFile);
                    return std::nullopt;
                }},
        Refusal{"an immutable book", "Path/File access error",
                readOnlyBook +
                    "It is marked immutable or append-only: as root, chattr -i -a 'tagged.tbk'",
                false,
                [](const TempDir& dir) {
                    writeTwoScripts(dir);
                    return shell("chattr +i '" + dir.file("tagged.tbk") + "'");
                },
                [](const TempDir& dir) { shell("chattr -i '" + dir.file("tagged.tbk") + "'"); }},
        Refusal{"a book on a read-only mount", "Path/File access error",
                readOnlyBook + "Its file system is mounted read-only", false,
                [](const TempDir& dir) -> std::optional<std::string> {
                    if (::mount("quillfader", dir.path().c_str(), "tmpfs", 0, "size=1m") != 0)
                        return testing::refusedHere("mount a tmpfs", std::strerror(errno));
                    writeTwoScripts(dir);
                    if (::mount(nullptr, dir.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY,
                                nullptr) != 0)
                        return "cannot remount the tmpfs read-only";
                    return std::nullopt;
                },
                unmount},
        // The run reserves the range under its writes, which the system
        // takes only where the hole is: 6 pages, 24576 bytes of 30000.
        Refusal{"a patch over a hole with room for it", "", "", false,
                [](const TempDir& dir) { return bookOverAHole(dir, 7); }, unmount},
        Refusal{"a patch over a hole without room for it", "Disk full", "", false,
                [](const TempDir& dir) { return bookOverAHole(dir, 5); }, unmount},
        // The system keeps a running program's file from being written.
        Refusal{"NewName a running program", "Permission denied", "", false,
                [](const TempDir& dir) -> std::optional<std::string> {
                    dir.write(commandName, commandFile("/proc/self/exe", 0));
                    return std::nullopt;
                }},
        // The run's exclusive create of the missing book meets the link.
        Refusal{"NewName a dangling symbolic link", "Path/File access error", "", false,
                [](const TempDir& dir) -> std::optional<std::string> {
                    dir.write(commandName, commandFile("tagged.tbk", 0));
                    fs::create_symlink("nowhere.tbk", dir.path() / "tagged.tbk");
                    return std::nullopt;
                }},
        // The run deletes the link, whatever the file it leads to forbids.
        Refusal{"a command file that links to an immutable file", "", "", false,
                [](const TempDir& dir) {
                    dir.write("tagged.tbk", twoScripts);
                    dir.write("job.txt", commandFile("tagged.tbk", 2));
                    fs::create_symlink("job.txt", dir.path() / commandName);
                    return shell("chattr +i '" + dir.file("job.txt") + "'");
                },
                [](const TempDir& dir) { shell("chattr -i '" + dir.file("job.txt") + "'"); }},
        Refusal{"a script past the end under a file-size limit", "Disk full", "", false,
                [](const TempDir& dir) -> std::optional<std::string> {
                    dir.write("tagged.tbk", testing::taggedBook(64, {{30, 16384}}));
                    dir.write(commandName, commandFile("tagged.tbk", 1));
                    return std::nullopt;
                },
                [](const TempDir&) {}, 4096}),
    testing::byRowName);

}  // namespace
}  // namespace quillfader
