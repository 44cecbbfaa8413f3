// The built program end to end, in temporary folders, on Linux and under
// Wine alike.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "helpers/failure_report.h"
#include "helpers/program_run.h"
#include "helpers/tagged_book.h"
#include "platform/file_system.h"

namespace quillfader {
namespace {

using testing::Bytes;
using testing::bytesOf;
using testing::maskedReport;
using testing::withAddressesMasked;

const std::string commandName = "!!!!!!!!.!!C";
const std::string title = "Shareware Quillfader - V1.3\r\nWorking.....\r\n";
const std::string errorRow = "ERROR:                 ";
const std::string pressAnyKey = "Press any key to EXIT.\r\n";

std::string command(const std::string& lines) {
    return "[Quillfader]\r\n" + lines;
}

// A book with tagged scripts of 20 bytes at offsets 40 and 100.
Bytes twoScripts() {
    return testing::taggedBook(160, {{38, 20}, {98, 20}});
}

Bytes blanked(Bytes book, const std::string& message = "") {
    for (std::size_t m : {40u, 100u}) {
        std::size_t from = message.empty() ? m - 2 : m;
        std::fill(book.begin() + static_cast<long>(from), book.begin() + static_cast<long>(m) + 20,
                  0);
        std::copy(message.begin(), message.end(), book.begin() + static_cast<long>(m));
    }
    return book;
}

struct RunCase {
    const char* what;
    std::optional<std::string> commandFile;
    std::optional<Bytes> book;  // tagged.tbk
    std::string output;         // standard output, address masked
    std::optional<Bytes> bookAfter;
    bool commandFileRemains;
    std::string input = "";
    friend void PrintTo(const RunCase& c, std::ostream* os) { *os << c.what; }
};

class ProgramRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(ProgramRun, OutputBookAndCommandFile) {
    const RunCase& c = GetParam();
    testing::TempDir dir;
    if (c.commandFile) dir.write(commandName, *c.commandFile);
    if (c.book) dir.write("tagged.tbk", *c.book);
    auto result = testing::runProgram(dir, {.input = c.input});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(withAddressesMasked(result.output), c.output);
    if (c.bookAfter) {
        EXPECT_EQ(dir.read("tagged.tbk"), *c.bookAfter);
    }
    EXPECT_EQ(std::filesystem::exists(dir.path() / commandName), c.commandFileRemains);
}

const std::string names = "OldName=source.tbk\r\nNewName=tagged.tbk\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramRun,
    ::testing::Values(
        RunCase{"no command file", std::nullopt, std::nullopt,
                title + errorRow + "This program was not launched from ToolBook.\r\n" + pressAnyKey,
                std::nullopt, false},
        RunCase{"bad header", "[quillfader]\r\n" + names, twoScripts(),
                title + errorRow + "Invalid Quillfader Command File." + pressAnyKey, twoScripts(),
                true},
        RunCase{"header alone", "[Quillfader]\r\n", std::nullopt,
                title + errorRow + "The Source and Target file names MUST BE DIFFERENT.\r\n" +
                    pressAnyKey,
                std::nullopt, true},
        RunCase{"OldName only", command("OldName=source.tbk\r\n"), std::nullopt,
                title + maskedReport("Bad file name or number"), std::nullopt, true},
        RunCase{"missing target created empty", command(names), std::nullopt, title, Bytes{},
                false},
        RunCase{"two scripts, two tagged", command(names + "TaggedObjs=2\r\n"), twoScripts(),
                title + " 1  /  2\r\n 2  /  2\r\n", blanked(twoScripts()), false},
        RunCase{"two scripts stamped", command(names + "TaggedObjs=2\r\nMessage= Gone \r\n"),
                twoScripts(), title + " 1  /  2\r\n 2  /  2\r\n", blanked(twoScripts(), "Gone"),
                false},
        RunCase{"two scripts, three tagged", command(names + "TaggedObjs=3\r\n"), twoScripts(),
                title + " 1  /  3\r\n 2  /  3\r\n" + errorRow +
                    "\r\nBook 'tagged.tbk' may be corrupt.\r\nThe Toolbook pass tagged 3 scripts, "
                    "but this pass modified 2 tags.\r\n" +
                    pressAnyKey,
                blanked(twoScripts()), false, "k"},
        RunCase{"dash among the first 16 bytes", command(names + "TaggedObjs=2\r\n"),
                bytesOf("0123456789-abcdef" + std::string(200, 'z')),
                title + maskedReport("Bad record number"),
                bytesOf("0123456789-abcdef" + std::string(200, 'z')), true},
        RunCase{"target is the command file",
                command("OldName=source.tbk\r\nNewName=!!!!!!!!.!!C\r\n"), std::nullopt,
                title + maskedReport("File already open"), std::nullopt, true},
        RunCase{"TaggedObjs too large", command(names + "TaggedObjs=3000000000\r\n"), twoScripts(),
                title + errorRow + "This program was not launched from ToolBook.\r\n" + pressAnyKey,
                twoScripts(), true}),
    testing::byRowName);

#ifdef _WIN32
// Letter case names no other file here.
INSTANTIATE_TEST_SUITE_P(LetterCase, ProgramRun,
                         ::testing::Values(RunCase{
                             "target is the command file in other letters",
                             command("OldName=a\r\nNewName=!!!!!!!!.!!c\r\n"), std::nullopt,
                             title + maskedReport("File already open"), std::nullopt, true}),
                         testing::byRowName);
#endif

TEST(ProgramEnd, ReadOnlyCommandFileIsReportedAfterThePatch) {
    testing::TempDir dir;
    auto path = dir.write(commandName, command(names + "TaggedObjs=2\r\n"));
    dir.write("tagged.tbk", twoScripts());
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    auto result = testing::runProgram(dir);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(withAddressesMasked(result.output),
              title + " 1  /  2\r\n 2  /  2\r\n" + maskedReport("Path/File access error"));
    EXPECT_EQ(dir.read("tagged.tbk"), blanked(twoScripts()));
    EXPECT_TRUE(std::filesystem::exists(path));
}

#ifndef _WIN32  // a file size limit stands in for the full disk
// The book cannot grow to hold the patch: the script stays as it was, still
// tagged, rather than blanked in front and whole behind, and the book keeps
// its size. The limit is compared with the end of the writes before the
// first of them, also where the first would fit in part below the limit.
TEST(ProgramEnd, FullDiskIsReportedAndTheScriptLeftTagged) {
    struct Case {
        std::size_t size;
        testing::ScriptAt script;  // its length runs past the end of the book
        std::uint64_t limit;
    };
    for (const Case& c : {Case{64, {30, 16384}, 4096}, Case{3000, {2900, 300}, 3072}}) {
        testing::TempDir dir;
        dir.write(commandName, command(names + "TaggedObjs=1\r\n"));
        const Bytes book = testing::taggedBook(c.size, {c.script});
        dir.write("tagged.tbk", book);
        auto result = testing::runProgram(dir, {.fileSizeLimit = c.limit});
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(withAddressesMasked(result.output), title + maskedReport("Disk full"));
        EXPECT_EQ(dir.read("tagged.tbk"), book) << "a book of " << c.size;
        EXPECT_TRUE(std::filesystem::exists(dir.path() / commandName));
    }
}
#endif

// A script whose text ends just past the last position a channel takes, in
// a sparse book of more than 2 GiB: the run refuses its patch before it
// writes any of it, and ends with error 63. The script before it keeps its
// head over its blanked text, for a run again to count.
TEST(ProgramEnd, APatchPastTheLastPositionIsNotBegun) {
    constexpr std::int64_t reach = 2147483647;  // just past the last byte a channel takes
    testing::TempDir dir;
    dir.write(commandName, command(names + "TaggedObjs=2\r\n"));
    auto path = dir.write("tagged.tbk", Bytes(16, 'a'));
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(reach + 4096));
    struct Script {
        std::int64_t marker;
        int length;
    };
    const Script scripts[] = {{reach - 70000, 300}, {reach + 1 - 1000, 1000}};
    auto scriptOf = [](int length) {
        Bytes script(2 + static_cast<std::size_t>(length), 't');
        testing::placeScript(script, 0, length);
        return script;
    };
    auto at = [&](std::int64_t offset, std::size_t size) {
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        file.seekg(offset);
        Bytes bytes(size);
        file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
        return bytes;
    };
    {
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        for (const Script& s : scripts) {
            Bytes script = scriptOf(s.length);
            file.seekp(s.marker - 2);
            file.write(reinterpret_cast<const char*>(script.data()),
                       static_cast<std::streamsize>(script.size()));
        }
    }
    auto result = testing::runProgram(dir, {.deadline = std::chrono::minutes(3)});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(withAddressesMasked(result.output),
              title + " 1  /  2\r\n" + maskedReport("Bad record number"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / commandName));
    EXPECT_EQ(std::filesystem::file_size(path), static_cast<std::uintmax_t>(reach + 4096));
    Bytes first = scriptOf(scripts[0].length);
    std::fill(first.begin() + 12, first.end(), 0);
    EXPECT_TRUE(at(scripts[0].marker - 2, first.size()) == first) << "the first script";
    Bytes last = scriptOf(scripts[1].length);
    EXPECT_TRUE(at(scripts[1].marker - 2, last.size()) == last) << "the last script";
}

// Another run holds the book: this one ends before any write with the
// error of a lock violation, and leaves the book and the command file.
TEST(ProgramEnd, ABookAnotherRunHoldsIsRefusedUntouched) {
    testing::TempDir dir;
    dir.write(commandName, command(names + "TaggedObjs=2\r\n"));
    const std::string book = dir.write("tagged.tbk", twoScripts());
    FileSystem& fs = systemFileSystem();
    FileHandle held = fs.open(book, Access::ReadWrite);
    fs.lockExclusive(held);
    auto result = testing::runProgram(dir);
    fs.close(held);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(withAddressesMasked(result.output), title + maskedReport("Permission denied"));
    EXPECT_EQ(dir.read("tagged.tbk"), twoScripts());
    EXPECT_TRUE(std::filesystem::exists(dir.path() / commandName));
    // The lock goes with its holder's handle.
    result = testing::runProgram(dir);
    EXPECT_EQ(dir.read("tagged.tbk"), blanked(twoScripts()));
}

// Started without one of its standard streams, the program must not let the
// book take the stream's place: the book gets the patches and nothing else.
TEST(ProgramStart, AClosedStandardStreamNeverReachesTheBook) {
    const Bytes dashed = bytesOf("-0123456789abcdef" + std::string(200, 'z'));
    const struct {
        const char* what;
        Bytes book, after;
        bool commandFileRemains;
    } books[] = {{"two scripts", twoScripts(), blanked(twoScripts()), false},
                 {"a book that begins with a dash", dashed, dashed, true}};
    for (int closed : {0, 1, 2}) {
        for (const auto& b : books) {
            testing::TempDir dir;
            dir.write(commandName, command(names + "TaggedObjs=2\r\n"));
            dir.write("tagged.tbk", b.book);
            auto result = testing::runProgram(dir, {.closedStream = closed});
            EXPECT_EQ(result.exitStatus, 0) << closed << ", " << b.what;
            EXPECT_EQ(dir.read("tagged.tbk"), b.after) << closed << ", " << b.what;
            EXPECT_EQ(std::filesystem::exists(dir.path() / commandName), b.commandFileRemains)
                << closed << ", " << b.what;
        }
    }
}

TEST(ProgramEnd, EmptyStandardInputEndsTheErrorScreen) {
    testing::TempDir dir;
    auto result = testing::runProgram(dir);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_NE(result.output.find(pressAnyKey), std::string::npos);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              0);  // nothing created
}

TEST(ProgramDeadline, AChildStillRunningAtItsDeadlineIsKilledAndReported) {
    testing::TempDir dir;  // no command file: the error screen waits for a key
    ::testing::TestPartResultArray failures;
    testing::ProgramResult result;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        result = testing::runProgram(dir, {.inputStaysOpen = true,
                                           .deadline = std::chrono::milliseconds(100),
                                           .deadlineAfter = pressAnyKey});
    }
    EXPECT_TRUE(result.killed) << "exit status " << result.exitStatus;
    ASSERT_EQ(failures.size(), 1) << result.output;
    std::string message = failures.GetTestPartResult(0).message();
    EXPECT_NE(message.find("was killed"), std::string::npos) << message;
    EXPECT_NE(message.find(pressAnyKey), std::string::npos) << message;  // printed so far
}

}  // namespace
}  // namespace quillfader
