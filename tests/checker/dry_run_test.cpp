#include "checker/dry_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "checker/dry_file_system.h"
#include "checker/report_text.h"
#include "helpers/test_seed.h"
#include "patcher/patch_run.h"
#include "tools/book_maker.h"

namespace quillfader {
namespace {

using testing::Bytes;
using testing::patchBook;
using testing::TempDir;

constexpr std::size_t piece = TaggedScriptScanner::pieceSize;
const std::string commandName(commandFileName);

std::string commandFile(const std::string& lines) {
    return "[Quillfader]\r\nOldName=source.tbk\r\nNewName=book.tbk\r\n" + lines;
}

// Every file of the folder with its bytes.
std::map<std::string, Bytes> filesOf(const TempDir& dir) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files[entry.path().filename().string()] = dir.read(entry.path().filename().string());
    return files;
}

// The dry run in the folder, which it must leave as it was.
DryRun dryRunIn(const TempDir& dir) {
    auto before = filesOf(dir);
    testing::ScopedChdir here(dir.path());
    DryRun run = dryRun(systemFileSystem());
    EXPECT_TRUE(filesOf(dir) == before) << "the dry run changed the folder";
    return run;
}

Bytes bytesAt(const std::string& path, std::int64_t offset, std::size_t size) {
    Bytes bytes(size);
    std::ifstream file(path, std::ios::binary);
    file.seekg(offset);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    return bytes;
}

// The checker's finds against the real run's, on the same book and message.
void expectTheRunsFinds(const Bytes& book, const Text& message, const std::string& context) {
    auto real = patchBook(book, message);
    std::size_t finds = real.finds.size();
    TempDir dir;
    dir.write("book.tbk", book);
    dir.write(commandName, commandFile("TaggedObjs=" + std::to_string(finds) + "\r\n" +
                                       (message.empty() ? "" : "Message=" + message + "\r\n")));
    DryRun run = dryRunIn(dir);
    ASSERT_TRUE(run.commandFileRead) << context;
    std::vector<testing::Find> found;
    for (const ScriptFound& s : run.scripts) found.push_back({s.marker, s.length});
    EXPECT_EQ(found, real.finds) << context;
    EXPECT_EQ(run.error, real.error) << context;
    EXPECT_EQ(run.end, real.error ? RunEnd::Failure : RunEnd::Silent) << context;
    EXPECT_EQ(run.targetSize, book.size()) << context;
    if (!real.error) {
        EXPECT_EQ(run.sizeAfter, real.book.size()) << context;
    }
}

// Patches that reach past what the scan holds: a long script whose text
// holds markers across the next piece, and scripts that run past the end of
// the book, with more markers in what they lay down.
TEST(DryRun, PatchesPastTheBytesHeldAreReadBackAsTheRunWritesThem) {
    const Text marker = tagMarker();
    Bytes acrossPieces(3 * piece, 'a');
    testing::writeScript(acrossPieces, piece - 100, 60000);
    testing::writeScript(acrossPieces, piece + 1000, 40);   // inside the first one's text
    testing::writeScript(acrossPieces, 2 * piece + 5, 30);  // after it
    Bytes pastTheEnd(120, 'a');
    testing::writeScript(pastTheEnd, 100, 0x3000);
    Bytes twoPastTheEnd(piece + 50, 'a');
    testing::writeScript(twoPastTheEnd, piece + 20, 200);
    testing::writeScript(twoPastTheEnd, piece + 30, 65535);
    for (const Text& message : {Text(""), Text("Gone"), marker, "x-" + marker + "--"}) {
        expectTheRunsFinds(acrossPieces, message, "across pieces, message " + message);
        expectTheRunsFinds(pastTheEnd, message, "past the end, message " + message);
        expectTheRunsFinds(twoPastTheEnd, message, "two past the end, message " + message);
    }
}

// Made books, random and dense ones, floods of "-", scripts that grow the
// book, messages that put the marker back.
TEST(DryRun, FindsWhatTheRunPatchesOnRandomBooks) {
    std::mt19937_64 random(testing::testSeed(20261229));
    auto pick = [&](std::uint64_t low, std::uint64_t high) {
        return std::uniform_int_distribution<std::uint64_t>(low, high)(random);
    };
    const Text marker = tagMarker();
    const Text messages[] = {"", "Script removed", marker, "x-" + marker + "--", Text(40, '-')};
    TempDir made;
    std::size_t finds = 0;
    for (int round = 0; round < 60; ++round) {
        Bytes book;
        if (round % 2 == 0) {
            tools::BookPlan plan;
            plan.size = pick(1000, 3 * piece);
            plan.scripts = static_cast<int>(pick(0, 40));
            plan.minLength = 10;
            plan.maxLength = static_cast<int>(pick(10, 600));
            plan.seed = pick(1, 1000000);
            plan.filler = pick(0, 2) == 0 ? tools::Filler::Dashes : tools::Filler::Random;
            if (plan.scripts * (plan.maxLength + 2) * 2 > static_cast<int>(plan.size))
                plan.scripts = 1;
            tools::writeBook(made.file("made.tbk"), plan);
            book = made.read("made.tbk");
        } else {
            // Dense: markers packed close, lengths running over the next ones
            // and past the end of the book.
            book.assign(pick(40, 2 * piece), 'q');
            for (std::size_t i = 16; i < book.size(); ++i)
                if (pick(0, 20) == 0) book[i] = '-';
            for (std::size_t s = 0, n = book.size() / pick(20, 200); s < n; ++s) {
                std::size_t m = pick(18, book.size() - 1);
                int length = static_cast<int>(pick(0, 9) == 0 ? pick(0, 65535) : pick(0, 300));
                book[m - 2] = static_cast<std::uint8_t>(length & 0xFF);
                book[m - 1] = static_cast<std::uint8_t>(length >> 8);
                for (std::size_t k = 0; k < marker.size() && m + k < book.size(); ++k)
                    book[m + k] = marker[k];
            }
        }
        const Text& message = messages[pick(0, std::size(messages) - 1)];
        expectTheRunsFinds(book, message, "round " + std::to_string(round));
        finds += patchBook(book, message).finds.size();
    }
    std::printf("%zu finds\n", finds);
    EXPECT_GT(finds, 500u);
}

// A patch that carries the channel past its last position fails the run
// where its writes go out; the scan's blocks near the end are those of the
// scanner's own test of that place.
TEST(DryRun, PatchPastTheLastPositionFailsAsTheRunDoes) {
    constexpr std::int64_t last = 2147483647;
    TempDir dir;
    auto path = dir.write("book.tbk", Bytes(16, 'a'));
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(last + 4097));
    {
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        for (auto [m, length] : {std::pair{last + 1 - 40000, 30}, std::pair{last - 47, 100}}) {
            Bytes head(2 + tagMarkerLength);
            testing::placeScript(head, 0, length);
            file.seekp(m - 2);
            file.write(reinterpret_cast<const char*>(head.data()),
                       static_cast<std::streamsize>(head.size()));
        }
    }
    dir.write(commandName, commandFile("TaggedObjs=2\r\n"));
    DryRun run;
    {
        testing::ScopedChdir here(dir.path());
        run = dryRun(systemFileSystem());
    }
    EXPECT_EQ(std::filesystem::file_size(path), static_cast<std::uintmax_t>(last + 4097));
    Bytes head(2 + tagMarkerLength);
    testing::placeScript(head, 0, 100);
    EXPECT_EQ(bytesAt(path, last - 49, head.size()), head);
    EXPECT_EQ(run.end, RunEnd::Failure);
    EXPECT_EQ(run.error, err::BadRecordNumber);
    EXPECT_EQ(run.scripts, (std::vector<ScriptFound>{{last + 1 - 40000, 30}, {last - 47, 100}}));
    EXPECT_EQ(run.file, "book.tbk");
}

// Each end of a run, with the texts of its screen and the file it is about.
TEST(DryRun, EndsAsTheRunEnds) {
    const Bytes twoScripts = testing::taggedBook(160, {{38, 20}, {98, 20}});
    struct Case {
        const char* what;
        std::optional<std::string> commandFile;
        std::optional<Bytes> book;
        RunEnd end;
        std::string errorText;
        int error;
        std::string file;
        std::size_t scripts;
    } cases[] = {
        {"no command file",
         {},
         {},
         RunEnd::ErrorScreen,
         "This program was not launched from ToolBook.",
         0,
         commandName,
         0},
        {"bad header", "[quillfader]\r\n", twoScripts, RunEnd::ErrorScreen,
         "Invalid Quillfader Command File.", 0, commandName, 0},
        {"header alone",
         "[Quillfader]\r\n",
         {},
         RunEnd::ErrorScreen,
         "The Source and Target file names MUST BE DIFFERENT.",
         0,
         commandName,
         0},
        {"TaggedObjs too large", commandFile("TaggedObjs=3000000000\r\n"), twoScripts,
         RunEnd::ErrorScreen, "This program was not launched from ToolBook.", 0, commandName, 0},
        {"OldName only",
         "[Quillfader]\r\nOldName=a\r\n",
         {},
         RunEnd::Failure,
         "",
         err::BadFileNameOrNumber,
         "",
         0},
        {"missing target", commandFile(""), {}, RunEnd::Silent, "", 0, "book.tbk", 0},
        {"two of two", commandFile("TaggedObjs=2\r\n"), twoScripts, RunEnd::Silent, "", 0,
         "book.tbk", 2},
        {"two of three", commandFile("TaggedObjs=3\r\n"), twoScripts, RunEnd::ErrorScreen,
         "Book 'book.tbk' may be corrupt.\rThe Toolbook pass tagged 3 scripts, but this pass "
         "modified 2 tags.",
         0, "book.tbk", 2},
        {"dash in the first 16 bytes", commandFile("TaggedObjs=2\r\n"),
         testing::bytesOf("0123456789-abcdef" + std::string(200, 'z')), RunEnd::Failure, "",
         err::BadRecordNumber, "book.tbk", 0},
        {"target is the command file",
         "[Quillfader]\r\nOldName=a\r\nNewName=" + commandName,
         {},
         RunEnd::Failure,
         "",
         err::FileAlreadyOpen,
         commandName,
         0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        if (c.commandFile) dir.write(commandName, *c.commandFile);
        if (c.book) dir.write("book.tbk", *c.book);
        DryRun run = dryRunIn(dir);
        EXPECT_EQ(run.end, c.end) << c.what;
        EXPECT_EQ(run.errorText, c.errorText) << c.what;
        EXPECT_EQ(run.error, c.error) << c.what;
        EXPECT_EQ(run.file, c.file) << c.what;
        EXPECT_EQ(run.scripts.size(), c.scripts) << c.what;
        EXPECT_EQ(run.targetCreated, std::string(c.what) == "missing target") << c.what;
        std::string text = dryRunText(run, false);
        if (c.end == RunEnd::Failure && !c.file.empty()) {
            EXPECT_NE(text.find(" on " + c.file + ".\n"), std::string::npos)
                << c.what << ": " << text;
        }
    }
}

TEST(DryRun, ReadOnlyCommandFileFailsAfterTheScan) {
    TempDir dir;
    auto path = dir.write(commandName, commandFile("TaggedObjs=2\r\n"));
    dir.write("book.tbk", testing::taggedBook(160, {{38, 20}, {98, 20}}));
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    DryRun run = dryRunIn(dir);
    EXPECT_EQ(run.end, RunEnd::Failure);
    EXPECT_EQ(run.error, err::PathFileAccessError);
    EXPECT_EQ(run.scripts.size(), 2u);
    EXPECT_EQ(run.file, commandName);
}

// The room the run sets aside past the end of the book, against the free
// space the disk tells; the book opened for reading only all the while.
TEST(DryRun, RoomPastTheEndAgainstTheFreeSpace) {
    TempDir dir;
    const Bytes book = testing::taggedBook(64, {{30, 16384}});
    dir.write("book.tbk", book);
    dir.write(commandName, commandFile("TaggedObjs=1\r\n"));
    const std::uint64_t grown = patchBook(book, "").book.size() - book.size();
    // The disk gives those bytes in whole blocks.
    FileSystem& system = systemFileSystem();
    FileHandle handle = system.open(dir.file("book.tbk"), Access::ReadOnly);
    const std::uint64_t needed = system.unallocatedBytes(handle, book.size(), grown);
    system.close(handle);
    ASSERT_GE(needed, grown);
    for (auto [free, error] : {std::pair{needed - 1, err::DiskFull}, std::pair{needed, 0}}) {
        testing::FaultyFileSystem fs;
        fs.setFreeSpace(free);
        for (Access access : {Access::ReadWrite, Access::WriteOnly})
            fs.refuseOpen(dir.file("book.tbk"), FsFault::NoDevice, access);
        testing::ScopedChdir here(dir.path());
        DryRun run = dryRun(fs);
        EXPECT_EQ(run.error, error) << free;
        EXPECT_EQ(run.scripts.size(), 1u) << free;
    }
    EXPECT_TRUE(dir.read("book.tbk") == book);
}

// Ranges the run reserves again, in part or whole, are counted once: a file
// it creates has no byte on the disk yet.
TEST(DryFileSystem, ReservationsThatMeetAreCountedOnce) {
    TempDir dir;
    // 200 bytes in all: [0, 50) and [100, 250).
    for (auto [free, refused] : {std::pair{199u, true}, std::pair{200u, false}}) {
        testing::FaultyFileSystem fs;
        fs.setFreeSpace(free);
        DryFileSystem dry(fs);
        FileHandle book = dry.create(dir.file("book.tbk"));
        std::optional<FsFault> fault;
        try {
            dry.reserve(book, 100, 100);
            dry.reserve(book, 150, 100);
            dry.reserve(book, 0, 50);
            dry.reserve(book, 120, 30);
        } catch (const FsFailure& failure) {
            fault = failure.fault;
        }
        EXPECT_EQ(fault, refused ? std::optional{FsFault::NoSpace} : std::nullopt) << free;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "book.tbk"));
}

TEST(CheckBook, TaggedBookPatchedBookAndMissingBook) {
    TempDir dir;
    const Bytes book = testing::taggedBook(300, {{38, 20}, {98, 150}});
    const std::string tagged = dir.write("tagged.tbk", book);
    const std::string patched = dir.write("patched.tbk", patchBook(book, "Gone").book);
    BookCheck check = checkBook(systemFileSystem(), tagged);
    EXPECT_EQ(check.scripts, (std::vector<ScriptFound>{{40, 20}, {100, 150}}));
    EXPECT_EQ(check.size, 300u);
    EXPECT_EQ(bookFailure(check), "");
    EXPECT_EQ(bookText(check, true), tagged + ": 2 tagged scripts (300 bytes)\n40 20\n100 150\n");
    check = checkBook(systemFileSystem(), patched);
    EXPECT_EQ(check.scripts.size(), 0u);
    EXPECT_EQ(bookText(check, true), patched + ": 0 tagged scripts (300 bytes)\n");
    check = checkBook(systemFileSystem(), dir.file("missing.tbk"));
    EXPECT_EQ(check.error, err::FileNotFound);
    EXPECT_EQ(bookFailure(check),
              dir.file("missing.tbk") + ": cannot be read: \"File not found\" (error 53)");
    EXPECT_EQ(bookText(check, true), "");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing.tbk"));
    EXPECT_EQ(dir.read("tagged.tbk"), book);
}

}  // namespace
}  // namespace quillfader
