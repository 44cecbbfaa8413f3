/*
 * Exercises a ChannelTable against files in a temporary directory, through a FaultyFileSystem that
 * can be told to refuse or cut short single operations. A test opens a numbered channel, moves its
 * one-based position or transfers bytes, then checks three things: the error number raised, the
 * channel's position and end state, and the bytes found on disk. The end state is a flag left by
 * the last short read rather than a comparison with the file size. Error 52 from atEnd serves
 * throughout as the proof that a number has no channel. Faults are set on the file system just
 * before the operation they are meant to hit, since they act on calls made afterwards.
 */
#include "runtime/channel_table.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "checker/report_text.h"
#include "helpers/ordinary_user.h"
#include "helpers/test_helpers.h"
#include "platform/faulty_file_system.h"

namespace quillfader {
namespace {

using testing::Bytes;
using testing::bytesOf;
using testing::errorOf;

// The table works through fs, so fs is declared before it and destroyed after it; dir comes first
// and therefore outlives both. Reordering these members would let the table outlive what it uses.
class ChannelTest : public ::testing::Test {
  protected:
    testing::TempDir dir;
    testing::FaultyFileSystem fs;
    ChannelTable table{fs};

    // Byte i is the letter 'A' + i % 26, so one-based position 21 holds 'U' and position 27 is 'A'
    // again. The file is book.tbk on each call, which is why tests also reach it by that name, and
    // a second call in one test replaces the content.
    std::string numbered(std::size_t size) {
        Bytes bytes(size);
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>('A' + i % 26);
        return dir.write("book.tbk", bytes);
    }
    // The buffer starts as 0xEE, so zeros in the result must have been put there by the table and
    // cannot be left over from a fresh buffer.
    Bytes readNext(int number, std::size_t n) {
        Bytes buffer(n, 0xEE);
        table.readNext(number, buffer);
        return buffer;
    }
    // Positions count from 1, so a write at 3 starts at the third byte of the file.
    void write(int number, std::int32_t position, const std::string& bytes) {
        Bytes data = bytesOf(bytes);
        table.writeAt(number, position, data);
    }
};

TEST_F(ChannelTest, FreshChannelIsNotAtEndEvenForAnEmptyFile) {
    auto path = dir.write("empty", "");
    table.open(1, path, ChannelMode::Byte);
    // Opening does not look for the end: only a read that comes up short raises the end state,
    // even when there is nothing to read.
    EXPECT_FALSE(table.atEnd(1));
    EXPECT_EQ(table.lastPosition(1), 0);
}

TEST_F(ChannelTest, MissingFileIsCreatedEmptyAndReadsAsZeros) {
    auto path = dir.file("new.tbk");
    table.open(1, path, ChannelMode::Byte);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    // Sixteen bytes are asked for and none exist, so the whole buffer is zero filled. The position
    // stays at 0 because it advances by bytes moved, not by bytes requested.
    EXPECT_EQ(readNext(1, 16), Bytes(16, 0));
    EXPECT_TRUE(table.atEnd(1));
    EXPECT_EQ(table.lastPosition(1), 0);
}

TEST_F(ChannelTest, ShortReadZeroFillsAndRaisesTheEndState) {
    table.open(1, numbered(20), ChannelMode::Byte);
    EXPECT_EQ(readNext(1, 16), bytesOf("ABCDEFGHIJKLMNOP"));
    // lastPosition is the number of bytes in front of the next transfer: after positions 1 to 16
    // it is 16. Four of the 20 bytes remain, and the full read gave no sign of the end.
    EXPECT_EQ(table.lastPosition(1), 16);
    EXPECT_FALSE(table.atEnd(1));
    Bytes tail = bytesOf("QRST");
    tail.resize(16, 0);
    EXPECT_EQ(readNext(1, 16), tail);
    // The second read asked for 16 and got 4, so the position goes from 16 to 20, not to 32. The
    // 12 filler zeros are not counted.
    EXPECT_EQ(table.lastPosition(1), 20);
    EXPECT_TRUE(table.atEnd(1));
    // Setting a position clears the end state. The next transfer begins at position 5, so
    // lastPosition reports 4.
    table.setPosition(1, 5);
    EXPECT_FALSE(table.atEnd(1));
    EXPECT_EQ(table.lastPosition(1), 4);
}

TEST_F(ChannelTest, FileOfWholeBlocksEndsOnAnEmptyRead) {
    table.open(1, numbered(32), ChannelMode::Byte);
    readNext(1, 16);
    readNext(1, 16);
    // Two reads of 16 use up all 32 bytes, yet both were full, so the end is still unseen. It
    // takes a third read, which moves nothing, to raise it.
    EXPECT_FALSE(table.atEnd(1));
    EXPECT_EQ(readNext(1, 16), Bytes(16, 0));
    EXPECT_TRUE(table.atEnd(1));
    EXPECT_EQ(table.lastPosition(1), 32);
}

TEST_F(ChannelTest, PositionBeyondTheEndReadsZeros) {
    table.open(1, numbered(20), ChannelMode::Byte);
    table.setPosition(1, 100);
    EXPECT_EQ(readNext(1, 4), Bytes(4, 0));
    // The position is not pulled back to the file size of 20; it stays at 100 - 1 = 99 after a
    // read that moved nothing.
    EXPECT_EQ(table.lastPosition(1), 99);
    EXPECT_TRUE(table.atEnd(1));
}

TEST_F(ChannelTest, PositionsBelowOneAreRefusedAndChangeNothing) {
    table.open(1, numbered(20), ChannelMode::Byte);
    table.setPosition(1, 30);
    readNext(1, 1);  // end state raised, position 29
    for (std::int32_t p : {0, -5}) {
        EXPECT_EQ(errorOf([&] { table.setPosition(1, p); }), 63);
        // An empty write moves no bytes but still has its position tested, so it fails with 63
        // just like a write with content.
        EXPECT_EQ(errorOf([&] { write(1, p, ""); }), 63);
        EXPECT_EQ(errorOf([&] { write(1, p, "x"); }), 63);
        EXPECT_EQ(table.lastPosition(1), 29);
        EXPECT_TRUE(table.atEnd(1));
    }
    // The position test comes before the channel number is looked at.
    EXPECT_EQ(errorOf([&] { write(9, 0, "x"); }), 63);
}

TEST_F(ChannelTest, EmptyTransfersDoNothing) {
    auto path = numbered(20);
    table.open(1, path, ChannelMode::Byte);
    table.setPosition(1, 30);
    readNext(1, 1);
    // The end state is up and the position is 29 when the counters are noted. The checks below
    // would therefore show an empty transfer that cleared the flag, moved the position to 6 for
    // the write at 7, or reached the file system.
    int reads = fs.reads, writes = fs.writes;
    write(1, 7, "");
    table.readNext(1, std::span<std::uint8_t>());
    EXPECT_TRUE(table.atEnd(1));
    EXPECT_EQ(table.lastPosition(1), 29);
    EXPECT_EQ(fs.reads, reads);
    EXPECT_EQ(fs.writes, writes);
    EXPECT_EQ(std::filesystem::file_size(path), 20u);
    // Even with no bytes to move, the channel number must belong to an open channel.
    EXPECT_EQ(errorOf([&] { write(9, 7, ""); }), 52);
}

TEST_F(ChannelTest, EachTransferIsOneCallToTheFileSystem) {
    table.open(1, numbered(100000), ChannelMode::Byte);
    int reads = fs.reads;
    // The file is longer than 65535 bytes, so this read is full and needs no further call to find
    // the end. Splitting transfers into blocks inside the table would break both counts.
    readNext(1, 65535);
    EXPECT_EQ(fs.reads, reads + 1);
    int writes = fs.writes;
    table.writeAt(1, 1, Bytes(10000, 0));
    EXPECT_EQ(fs.writes, writes + 1);
}

TEST_F(ChannelTest, TwoChannelsOnOneFileSeeEachOthersWrites) {
    auto path = numbered(20);
    table.open(1, path, ChannelMode::Byte);
    table.open(2, path, ChannelMode::Byte);
    write(2, 3, "AB");
    table.setPosition(1, 3);
    // Channel 1 sees the bytes at once, without a close or flush on channel 2. Buffering in either
    // channel would break this.
    EXPECT_EQ(readNext(1, 2), bytesOf("AB"));

    // A write just past the end grows the file, and channel 1 reads on into it.
    readNext(1, 30);
    // Channel 1 stood after position 4, so 16 bytes were left for a read of 30.
    EXPECT_TRUE(table.atEnd(1));
    // The file has 20 bytes, so position 21 is the first one past its end, and three bytes bring
    // it to 23.
    write(2, 21, "xyz");
    EXPECT_TRUE(table.atEnd(1));  // a write on channel 2 leaves channel 1's state alone
    EXPECT_EQ(std::filesystem::file_size(path), 23u);
    table.setPosition(1, 21);
    EXPECT_EQ(readNext(1, 3), bytesOf("xyz"));
    // The read took the last three bytes of the file, but it got all it asked for, so the end
    // state stays down.
    EXPECT_FALSE(table.atEnd(1));
    EXPECT_EQ(table.lastPosition(2), 23);
}

TEST_F(ChannelTest, OperationsOnUnopenedOrLineChannelsAreRefused) {
    // Channel 3 is open for lines and number 1 is not open at all, which separates the two
    // refusals: 52 for a number without a channel, 54 for a channel opened in the wrong mode.
    table.open(3, dir.write("cmd", "x"), ChannelMode::LineReading);
    Bytes buffer(4);
    EXPECT_EQ(errorOf([&] { table.readNext(1, buffer); }), 52);
    EXPECT_EQ(errorOf([&] { write(1, 1, "x"); }), 52);
    EXPECT_EQ(errorOf([&] { table.setPosition(1, 1); }), 52);
    EXPECT_EQ(errorOf([&] { table.lastPosition(1); }), 52);
    EXPECT_EQ(errorOf([&] { table.atEnd(1); }), 52);
    EXPECT_EQ(errorOf([&] { table.readLine(1); }), 52);
    EXPECT_EQ(errorOf([&] { table.readNext(3, buffer); }), 54);
    EXPECT_EQ(errorOf([&] { write(3, 1, "x"); }), 54);
    table.open(2, numbered(4), ChannelMode::Byte);
    EXPECT_EQ(errorOf([&] { table.readLine(2); }), 54);
    EXPECT_EQ(errorOf([&] { table.atEndOfLines(2); }), 54);
}

TEST_F(ChannelTest, OpenChecksComeInOrder) {
    auto path = numbered(4);
    table.open(1, path, ChannelMode::Byte);
    // Number 0 is itself refused with 52, so the rows that pair it with a bad name and still get
    // 64 or 68 prove that the name is judged first. With a good path the number decides: 0 and 256
    // are outside the range, and 1 is already taken. The last row succeeds, since one file may be
    // open under two numbers.
    const struct {
        int number;
        Text name;
        int error;
    } cases[] = {
        {0, "", 52},
        {0, "a+b", 64},
        {0, dir.file("*.tbk"), 64},
        {0, dir.file("book?"), 64},
        {0, "C:x", 68},
        {0, path, 52},
        {256, path, 52},
        {1, path, 55},
        {2, path, 0},
    };
    // errorOf yields 0 when nothing is raised, which is how the last row states success.
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { table.open(c.number, c.name, ChannelMode::Byte); }), c.error)
            << c.name;
    EXPECT_EQ(readNext(1, 4), bytesOf("ABCD"));  // the channel under 1 is untouched
}

TEST_F(ChannelTest, CloseOfAnUnopenedNumberIsPassedOver) {
    table.open(1, numbered(4), ChannelMode::Byte);
    table.close(1);
    // Closing the same number twice, or one that was never opened, raises nothing, unlike the
    // other operations, which answer 52.
    table.close(1);
    table.close(7);
    EXPECT_EQ(errorOf([&] { table.atEnd(1); }), 52);
}

TEST_F(ChannelTest, IsPathOpenByPathOrByIdentity) {
    auto path = numbered(4);
    auto link = dir.file("link.tbk");
    std::filesystem::create_symlink(path, link);
    auto canonical = table.canonicalPath(path).path;
    EXPECT_FALSE(table.isPathOpen(canonical));
    // A channel opened for reading lines counts as an open path just as a byte channel does.
    table.open(4, path, ChannelMode::LineReading);
    EXPECT_TRUE(table.isPathOpen(canonical));
    // The file was opened by its own name and is asked for through a symbolic link, so the answer
    // must not depend on which name was used to open it.
    EXPECT_TRUE(table.isPathOpen(table.canonicalPath(link).path));
    EXPECT_FALSE(table.isPathOpen(table.canonicalPath(dir.file("other")).path));
    table.close(4);
    EXPECT_FALSE(table.isPathOpen(canonical));
}

// One row of the refusal table. A refusal without an access applies to every access; with one, it
// applies to that access alone. An error of 0 means the open must succeed.
struct OpenRefusalCase {
    const char* what;
    ChannelMode mode;
    std::vector<std::pair<FsFault, std::optional<Access>>> openRefusals;
    std::optional<FsFault> createRefusal;
    bool fileExists;
    int error;
    friend void PrintTo(const OpenRefusalCase& c, std::ostream* os) { *os << c.what; }
};

class OpenRefusalTable : public ChannelTest,
                         public ::testing::WithParamInterface<OpenRefusalCase> {};

TEST_P(OpenRefusalTable, MapsTheReasonToItsError) {
    const OpenRefusalCase& c = GetParam();
    // When the file is not to exist, only its name is formed, so a byte open has to go through
    // creating it.
    auto path = c.fileExists ? numbered(4) : dir.file("book.tbk");
    for (auto [fault, access] : c.openRefusals) fs.refuseOpen(path, fault, access);
    if (c.createRefusal) fs.refuseCreate(*c.createRefusal);
    EXPECT_EQ(errorOf([&] { table.open(1, path, c.mode); }), c.error) << c.what;
    // A refused open must leave the number free, or a later open of it would get 55 instead of its
    // own result.
    if (c.error) {
        EXPECT_EQ(errorOf([&] { table.atEnd(1); }), 52) << "no channel after refusal";
    }
}

const auto Rw = std::optional<Access>(Access::ReadWrite);
const auto Wo = std::optional<Access>(Access::WriteOnly);
const auto Ro = std::optional<Access>(Access::ReadOnly);

// Denied access alone does not end a byte open: with ReadWrite and WriteOnly refused, ReadOnly is
// still tried. When that fails too, its own fault decides, so the sharing row gives 70 and not the
// 75 of the two denials before it. Rows without a file go through creation first, where
// DirectoryFull becomes 67. LineReading creates nothing, so a missing file is simply 53.
INSTANTIATE_TEST_SUITE_P(
    Refusals, OpenRefusalTable,
    ::testing::Values(
        OpenRefusalCase{"read-only file opens",
                        ChannelMode::Byte,
                        {{FsFault::AccessDenied, Rw}, {FsFault::AccessDenied, Wo}},
                        {},
                        true,
                        0},
        OpenRefusalCase{
            "denied every access", ChannelMode::Byte, {{FsFault::AccessDenied, {}}}, {}, true, 75},
        OpenRefusalCase{"sharing violation",
                        ChannelMode::Byte,
                        {{FsFault::AccessDenied, Rw},
                         {FsFault::AccessDenied, Wo},
                         {FsFault::SharingViolation, Ro}},
                        {},
                        true,
                        70},
        OpenRefusalCase{"no free handle", ChannelMode::Byte, {{FsFault::Other, {}}}, {}, true, 75},
        OpenRefusalCase{"device fault", ChannelMode::Byte, {{FsFault::DeviceIo, {}}}, {}, true, 57},
        OpenRefusalCase{"directory full", ChannelMode::Byte, {}, FsFault::DirectoryFull, false, 67},
        OpenRefusalCase{"create denied", ChannelMode::Byte, {}, FsFault::AccessDenied, false, 75},
        OpenRefusalCase{
            "create finds it missing", ChannelMode::Byte, {}, FsFault::FileMissing, false, 53},
        OpenRefusalCase{"reopen finds it missing",
                        ChannelMode::Byte,
                        {{FsFault::FileMissing, {}}},
                        {},
                        false,
                        53},
        OpenRefusalCase{"reopen denied then read-only",
                        ChannelMode::Byte,
                        {{FsFault::AccessDenied, Rw}},
                        {},
                        false,
                        0},
        OpenRefusalCase{"line: missing", ChannelMode::LineReading, {}, {}, false, 53},
        OpenRefusalCase{
            "line: denied", ChannelMode::LineReading, {{FsFault::AccessDenied, {}}}, {}, true, 75},
        OpenRefusalCase{"line: sharing",
                        ChannelMode::LineReading,
                        {{FsFault::SharingViolation, {}}},
                        {},
                        true,
                        70},
        OpenRefusalCase{
            "line: other", ChannelMode::LineReading, {{FsFault::Other, {}}}, {}, true, 75}),
    testing::byRowName);

TEST_F(ChannelTest, CreateThenReopenRefusedLeavesTheEmptyFile) {
    auto path = dir.file("book.tbk");
    // Opening is refused as missing both before and after the creation. The table creates the
    // file, fails to reopen it with 53, and does not remove what it created.
    fs.refuseOpen(path, FsFault::FileMissing);
    EXPECT_EQ(errorOf([&] { table.open(1, path, ChannelMode::Byte); }), 53);
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(ChannelTest, RealRefusals) {
    // The file is needed by the row that uses book.tbk as if it were a folder.
    numbered(4);
    std::filesystem::create_directory(dir.path() / "folder");
    ::mkfifo(dir.file("fifo").c_str(), 0600);
    // These refusals come from the operating system, not from injected faults. A plain open of a
    // FIFO for reading blocks until a writer appears, so the FIFO rows also guard against a hang.
    // A missing folder gives 76 in both modes, because creating a file does not create its
    // folders.
    const struct {
        std::string path;
        ChannelMode mode;
        int error;
    } cases[] = {
        {dir.file("nodir/book.tbk"), ChannelMode::Byte, 76},
        {dir.file("nodir/book.tbk"), ChannelMode::LineReading, 76},
        {dir.file("folder"), ChannelMode::Byte, 75},
        {dir.file("folder"), ChannelMode::LineReading, 75},
        {dir.file("fifo"), ChannelMode::Byte, 75},  // and does not hang
        {dir.file("fifo"), ChannelMode::LineReading, 75},
        {dir.file("missing"), ChannelMode::LineReading, 53},
        {dir.file("book.tbk/x"), ChannelMode::Byte, 76},           // through a file: ENOTDIR
        {dir.file(std::string(300, 'n')), ChannelMode::Byte, 64},  // ENAMETOOLONG
    };
    // The rows share number 1, which works only because each refused open leaves it free; a
    // leftover channel would turn the next row's error into 55.
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { table.open(1, c.path, c.mode); }), c.error) << c.path;
}

// A cause the run has no error of its own for keeps the system's words for it.
TEST_F(ChannelTest, AnUnknownCauseKeepsTheSystemsCode) {
    auto loop = dir.file("loop");
    // A link that names itself can never be resolved, so the system gives up with ELOOP.
    std::filesystem::create_symlink(loop, loop);
    try {
        table.open(1, loop, ChannelMode::Byte);
        ADD_FAILURE() << "a symbolic link to itself opened";
    } catch (const RunError& error) {
        // The run error is the general 75, so the system code carried beside it is the only thing
        // that tells this cause from others.
        EXPECT_EQ(error.number(), 75);
        EXPECT_EQ(error.systemCode(), ELOOP);
        EXPECT_EQ(systemErrorText(error.systemCode()), std::strerror(ELOOP));
    }
}

TEST_F(ChannelTest, ReadOnlyFileOpensAndItsFirstWriteFails) {
    auto path = numbered(4);
    fs.refuseOpen(path, FsFault::AccessDenied, Access::ReadWrite);
    fs.refuseOpen(path, FsFault::AccessDenied, Access::WriteOnly);
    table.open(1, path, ChannelMode::Byte);
    // Both accesses that allow writing are refused, so the channel opens for reading and reports
    // nothing until a write is tried.
    EXPECT_EQ(fs.openedWith, Access::ReadOnly);
    EXPECT_EQ(readNext(1, 4), bytesOf("ABCD"));
    EXPECT_EQ(errorOf([&] { write(1, 2, "zz"); }), 75);
    // The read had left the position at 4. The write at 2 moved it to 1 before being refused, and
    // the failure does not bring the old position back.
    EXPECT_EQ(table.lastPosition(1), 1);  // left at the write's start
    EXPECT_EQ(dir.read("book.tbk"), bytesOf("ABCD"));
}

TEST_F(ChannelTest, ReadOnlyModeOnARealFile) {
    if (auto why = testing::whyNoOrdinaryUser()) GTEST_SKIP() << "SKIPPED: " << *why;
    auto path = numbered(4);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    testing::handToOrdinaryUser(dir.path());
    // Root would write a mode-444 file: the user who owns it may not.
    EXPECT_EQ(testing::asOrdinaryUser([&]() -> std::string {
                  // The lambda reports through its string: empty means it passed, and otherwise
                  // the text names the step that went wrong.
                  table.open(1, path, ChannelMode::Byte);
                  if (fs.openedWith != Access::ReadOnly) return "not opened read-only";
                  const int error = errorOf([&] { write(1, 1, "z"); });
                  return error == 75 ? "" : "the write raised " + std::to_string(error);
              }),
              "");
    EXPECT_EQ(dir.read("book.tbk"), bytesOf("ABCD"));
}

TEST_F(ChannelTest, TransferFaultsLeaveThePositionAndEndState) {
    table.open(1, numbered(20), ChannelMode::Byte);
    readNext(1, 4);
    const std::pair<FsFault, int> faults[] = {
        {FsFault::Other, 75},          {FsFault::SharingViolation, 70}, {FsFault::DeviceIo, 57},
        {FsFault::WriteProtected, 70}, {FsFault::NoDevice, 68},         {FsFault::BadOffset, 63}};
    for (auto [fault, error] : faults) {
        // Each fault gets a new file system and table, so neither a fault set for an earlier row
        // nor its channel state can affect the next one.
        testing::FaultyFileSystem failing;
        ChannelTable other(failing);
        other.open(1, dir.file("book.tbk"), ChannelMode::Byte);
        other.setPosition(1, 5);
        failing.failReads(fault);
        Bytes buffer(4);
        EXPECT_EQ(errorOf([&] { other.readNext(1, buffer); }), error);
        // A failed read leaves the position where setPosition put it, 5 - 1 = 4, and does not
        // count as reaching the end.
        EXPECT_EQ(other.lastPosition(1), 4);
        EXPECT_FALSE(other.atEnd(1));
        failing.failWrites(fault);
        EXPECT_EQ(errorOf([&] { other.writeAt(1, 9, buffer); }), error);
        // A failed write leaves the channel at the write's own start, 9 - 1 = 8, rather than at
        // the 4 it had before.
        EXPECT_EQ(other.lastPosition(1), 8);
        EXPECT_FALSE(other.atEnd(1));
    }
}

// What a transfer moved ahead of the byte it failed at: read bytes stand at
// the front of the buffer, written ones are in the file.
TEST_F(ChannelTest, TransfersTellWhatTheyMovedBeforeTheyFailed) {
    table.open(1, numbered(100), ChannelMode::Byte);
    fs.failReadsAt(30, FsFault::DeviceIo);
    fs.failWritesAt(50, FsFault::Other);
    table.setPosition(1, 21);
    Bytes buffer(50);
    // The count starts at 99, a value no transfer here can give, so the checks show that it is set
    // even when the call ends in an exception.
    std::size_t done = 99;
    EXPECT_EQ(errorOf([&] { table.readNext(1, buffer, done); }), 57);
    // Position 21 is offset 20 and the fault sits at offset 30, so ten bytes arrive first. They
    // are reported through the count only: the channel's position stays at 20.
    EXPECT_EQ(done, 10u);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 10), bytesOf("UVWXYZABCD"));
    EXPECT_EQ(table.lastPosition(1), 20);
    table.setPosition(1, 91);
    table.readNext(1, buffer, done);
    // Offset 90 of a 100-byte file leaves ten bytes. The count gives those and not the 50 in the
    // buffer, and a short read is not an error.
    EXPECT_EQ(done, 10u);
    Bytes zs(20, 'z');
    EXPECT_EQ(errorOf([&] { table.writeAt(1, 41, zs, done); }), 75);
    // The write starts at offset 40 and is refused at 50, so ten bytes are already in the file
    // when 75 is raised.
    EXPECT_EQ(done, 10u);
    // With no fault given, the write merely stops at offset 60, which the table reports as 61.
    // Starting at offset 56, it moves four bytes.
    fs.failWritesAt(60, std::nullopt);
    EXPECT_EQ(errorOf([&] { table.writeAt(1, 57, zs, done); }), 61);
    EXPECT_EQ(done, 4u);
    Bytes after = dir.read("book.tbk");
    // The slice starts at offset 38: "MN", ten z's at 40 to 49, the untouched letters at 50 to 55,
    // four z's at 56 to 59, then the original letters again.
    EXPECT_EQ(Bytes(after.begin() + 38, after.begin() + 64), bytesOf("MNzzzzzzzzzzYZABCDzzzzIJKL"));
}

TEST_F(ChannelTest, ShortWriteClosesTheChannelAndKeepsTheBytes) {
    auto path = numbered(4);
    table.open(2, path, ChannelMode::Byte);
    // Two of the four bytes go in at positions 3 and 4. Unlike other write failures, which leave
    // the channel open, this one closes it.
    fs.shortenNextWrite(2);
    EXPECT_EQ(errorOf([&] { write(2, 3, "wxyz"); }), 61);
    EXPECT_EQ(dir.read("book.tbk"), bytesOf("ABwx"));
    EXPECT_EQ(errorOf([&] { table.atEnd(2); }), 52);
    table.open(2, path, ChannelMode::Byte);  // the number is free again
}

// A disk that refuses a write gives the same end as a short one, and the
// system's words for it reach the checker's report.
TEST_F(ChannelTest, RefusedWriteClosesTheChannelAndKeepsTheSystemsCode) {
    table.open(2, numbered(4), ChannelMode::Byte);
    // The write begins at offset 2 and meets the fault at offset 4, so two bytes are kept. ENOSPC
    // travels with the fault and must come out again in the report text.
    fs.failWritesAt(4, FsFault::NoSpace, ENOSPC);
    std::size_t done = 99;
    try {
        table.writeAt(2, 3, bytesOf("wxyz"), done);
        ADD_FAILURE() << "the write went through";
    } catch (const RunError& error) {
        EXPECT_EQ(errorWithNumber(error.number(), error.systemCode()),
                  "\"Disk full\" (error 61; the system said \"" +
                      std::string(std::strerror(ENOSPC)) + "\")");
    }
    EXPECT_EQ(done, 2u);
    EXPECT_EQ(dir.read("book.tbk"), bytesOf("ABwx"));
    EXPECT_EQ(errorOf([&] { table.atEnd(2); }), 52);
}

TEST_F(ChannelTest, FullDiskThroughAFileSizeLimit) {
    auto path = numbered(4);
    // The size limit applies to a whole process, so it is set in a child and leaves the test run
    // alone. Expectations that fail in the child would not reach the parent, so the result comes
    // back as an exit status.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Passing the limit raises SIGXFSZ, which ends a process by default. Ignoring it makes the
        // write return EFBIG instead, so it must be ignored before the write.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{10, 10};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The limit has to be met by real system calls, so the child uses the system's file system
        // and not the fixture's.
        FileSystem& real = systemFileSystem();
        ChannelTable inChild(real);
        inChild.open(2, path, ChannelMode::Byte);
        Bytes bytes(20, 'z');
        int error = 0, code = 0;
        try {
            // Of the 20 bytes, the ten below the limit are written and the rest are refused with
            // EFBIG.
            inChild.writeAt(2, 1, bytes);
        } catch (const RunError& failure) {
            error = failure.number();
            code = failure.systemCode();
        }
        // Exit status 1 means a wrong error number, 2 a wrong system code and 3 a channel still
        // open. Leaving through _exit keeps the child from running the fixture's destructors and
        // the rest of the tests.
        bool closed = errorOf([&] { inChild.atEnd(2); }) == 52;
        ::_exit(error != 61 ? 1 : code != EFBIG ? 2 : !closed ? 3 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The exit status has a meaning only if the child ended normally, so this has to hold before
    // it is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(dir.read("book.tbk"), Bytes(10, 'z'));
}

TEST_F(ChannelTest, RefusedCloseStillFreesTheChannel) {
    table.open(1, numbered(4), ChannelMode::Byte);
    table.open(2, dir.file("book.tbk"), ChannelMode::Byte);
    fs.failCloses(FsFault::SharingViolation);
    EXPECT_EQ(errorOf([&] { table.closeAll(); }), 70);
    // The number is given up even though its close was refused, so a caller cannot retry the
    // close.
    EXPECT_EQ(errorOf([&] { table.atEnd(1); }), 52);
    EXPECT_FALSE(table.atEnd(2));  // closeAll stopped at the refusal
    fs.failCloses(FsFault::Other);
    EXPECT_EQ(errorOf([&] { table.close(2); }), 75);
    EXPECT_EQ(errorOf([&] { table.atEnd(2); }), 52);
}

TEST_F(ChannelTest, OpenThatFailsLateReportsItsOwnErrorEvenWhenTheCloseFails) {
    auto path = numbered(4);
    // The identity query fails after the file has been opened, so the table has to close the
    // handle again, and that close fails too. The first cause, 57, is reported, and the 75 of the
    // close must not replace it.
    fs.failIdentity(FsFault::DeviceIo);
    fs.failCloses(FsFault::Other);
    EXPECT_EQ(errorOf([&] { table.open(1, path, ChannelMode::Byte); }), 57);
    EXPECT_EQ(errorOf([&] { table.atEnd(1); }), 52);
}

TEST_F(ChannelTest, PositionMayNotPassTheLargestSignedValue) {
    auto path = dir.file("huge");
    { std::ofstream(path).close(); }
    // The file is 16 bytes longer than 2^31, so the end of the file is not what stops the
    // transfers below.
    std::filesystem::resize_file(path, 2147483648ull + 16);  // sparse
    table.open(1, path, ChannelMode::Byte);
    table.setPosition(1, 2147483647);
    Bytes buffer(16);
    EXPECT_EQ(errorOf([&] { table.readNext(1, buffer); }), 63);
    EXPECT_EQ(errorOf([&] { table.writeAt(1, 2147483647, buffer); }), 63);
    // The byte at the last position is the one that fails.
    std::size_t done = 99;
    table.setPosition(1, 2147483643);
    EXPECT_EQ(errorOf([&] { table.readNext(1, buffer, done); }), 63);
    // Positions 2147483643 to 2147483647 make five bytes.
    EXPECT_EQ(done, 5u);
    const Bytes ws(16, 'w');
    EXPECT_EQ(errorOf([&] { table.writeAt(1, 2147483640, ws, done); }), 63);
    // Positions 2147483640 to 2147483647 make eight bytes; the other eight of the 16 are not
    // written.
    EXPECT_EQ(done, 8u);
    // Only those bytes reached the file.
    std::ifstream in(path, std::ios::binary);
    // A stream offset counts from 0, so this is the byte at position 2147483640, where the write
    // began.
    in.seekg(2147483639);
    Bytes after(16);
    in.read(reinterpret_cast<char*>(after.data()), 16);
    Bytes expected(8, 'w');
    expected.resize(16, 0);
    EXPECT_EQ(after, expected);
}

TEST_F(ChannelTest, DeepFoldersWork) {
    // Folder names of 100 characters stay within the usual limit for a single name, while the
    // whole path grows past 3000 characters, which a small fixed path buffer would not hold.
    std::filesystem::path deep = dir.path();
    while (deep.string().size() < 3000) deep /= std::string(100, 'd');
    std::filesystem::create_directories(deep);
    table.open(1, (deep / "book.tbk").string(), ChannelMode::Byte);
    write(1, 1, "ok");
    EXPECT_EQ(std::filesystem::file_size(deep / "book.tbk"), 2u);
}

}  // namespace
}  // namespace quillfader
