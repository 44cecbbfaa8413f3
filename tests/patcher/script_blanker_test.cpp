#include "patcher/script_blanker.h"

#include <gtest/gtest.h>

#include "patch_run.h"

namespace quillfader {
namespace {

using testing::Bytes;
using testing::FaultyFileSystem;
using Transfer = FaultyFileSystem::Transfer;

// The blanker on channel 2 of a book of `size` bytes 'b', told of scripts as
// the scan would tell it, with the book's bytes as the scan holds them.
class Blanking {
  public:
    explicit Blanking(std::size_t size, const Text& message = "",
                      std::size_t headWindow = PendingHeads::window)
        : book_(size, 'b') {
        path_ = dir_.write("book.tbk", book_);
        channels_.open(2, path_, ChannelMode::Byte);
        blanker_.emplace(
            channels_, 2, message, [this](std::size_t scripts) { reported += scripts; },
            headWindow);
    }
    ScriptPatch blank(std::int64_t marker, int length) {
        ScriptPatch patch = blanker_->blank(marker, length, {0, book_});
        patch.applyTo(book_, 0);
        return patch;
    }
    // The scan's end: the batches of writes, then the heads.
    void writeQueued() {
        writeRuns();
        blanker_->scanEnded();
    }
    void writeRuns() { blanker_->writeQueued({0, book_}); }
    void writeHeads() { blanker_->scanEnded(); }
    // The book's bytes on the disk at its first data sync.
    void keepBookAtDataSync() {
        fs.onSync = [this] {
            if (fs.dataSyncs == 1 && atDataSync.empty()) atDataSync = written();
        };
    }
    Bytes atDataSync;
    // Cuts the book short, as another process may.
    void cut(std::size_t size) { std::filesystem::resize_file(path_, size); }
    Bytes written() const { return dir_.read("book.tbk"); }
    // What the scan holds: the book as the blanking leaves it.
    const Bytes& held() const { return book_; }

    FaultyFileSystem fs;
    std::size_t reported = 0;

  private:
    testing::TempDir dir_;
    std::string path_;
    Bytes book_;
    ChannelTable channels_{fs};
    std::optional<ScriptBlanker> blanker_;
};

struct BlankCase {
    const char* what;
    int length;
    Text message;
    std::vector<Transfer> writes;  // offsets from the length word of the marker at 100
    std::size_t stamped;
    friend void PrintTo(const BlankCase& c, std::ostream* os) { *os << c.what; }
};

class BlankTable : public ::testing::TestWithParam<BlankCase> {};

TEST_P(BlankTable, WritesTheFillAndTheStamp) {
    const BlankCase& c = GetParam();
    Blanking blanking(300, c.message);
    EXPECT_EQ(blanking.blank(100, c.length).stamp.size(), c.stamped);
    blanking.writeQueued();
    EXPECT_EQ(blanking.reported, 1u);
    std::vector<Transfer> expected;
    for (auto w : c.writes) expected.push_back({w.offset + 100 - 2, w.size});
    EXPECT_EQ(blanking.fs.writeLog, expected);
    EXPECT_EQ(blanking.fs.dataSyncs, expected.empty() ? 0 : 1);

    Bytes after = blanking.written();
    std::int64_t zeroFrom = c.message.empty() ? 98 : 100;
    std::int64_t zeroTo = 100 + c.length;
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(after.size()); ++i) {
        std::uint8_t want = (i >= zeroFrom && i < zeroTo) ? 0 : 'b';
        if (c.stamped && i >= 100 && i < 100 + static_cast<std::int64_t>(c.stamped))
            want = static_cast<std::uint8_t>(c.message[static_cast<std::size_t>(i - 100)]);
        ASSERT_EQ(after[static_cast<std::size_t>(i)], want) << "offset " << i;
    }
    EXPECT_EQ(after.size(), std::max<std::size_t>(300, static_cast<std::size_t>(zeroTo)));
}

// Offsets in the table count from the length word. Each patch goes out in
// one write with its head as found, then the head alone after a data sync.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlankTable,
    ::testing::Values(
        BlankCase{"empty message zeroes the length word too", 59, "", {{0, 61}, {0, 12}}, 0},
        BlankCase{"the message over the zeros in one write", 59, "Removed", {{2, 59}, {2, 10}}, 7},
        BlankCase{"message longer than the script is left out", 5, "Removed", {{2, 5}, {2, 5}}, 0},
        BlankCase{"message exactly the script", 7, "Removed", {{2, 7}, {2, 7}}, 7},
        BlankCase{"length 0 zeroes the word only", 0, "", {{0, 2}, {0, 2}}, 0},
        BlankCase{"length 0 with a message writes nothing", 0, "x", {}, 0},
        BlankCase{"over three pages in one write", 10000, "", {{0, 10002}, {0, 12}}, 0},
        BlankCase{"largest length", 65535, "", {{0, 65537}, {0, 12}}, 0},
        BlankCase{"past the end grows the file", 400, "m", {{2, 400}, {2, 10}}, 1}),
    testing::byRowName);

// Scripts less than a page apart go out in one write, the bytes between them
// with the values they hold, and so do their heads after the data sync; a
// script is reported once its text is written. At the sync every head is as
// found and every text is blanked.
TEST(ScriptBlanker, NearbyScriptsShareOneWrite) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::int64_t, int>> scripts;  // marker, length
        Text message;
        std::vector<Transfer> writes;
    };
    const Case cases[] = {
        {"close", {{100, 20}, {300, 30}}, "", {{98, 232}, {98, 212}}},
        {"a gap of 4095 bytes", {{100, 20}, {4217, 10}}, "", {{98, 4129}, {98, 12}, {4215, 12}}},
        {"a gap of 4096 bytes",
         {{100, 20}, {4218, 10}},
         "",
         {{98, 22}, {4216, 12}, {98, 12}, {4216, 12}}},
        {"the second's length word in the first's fill",
         {{100, 21}, {121, 10}},
         "",
         {{98, 23}, {119, 12}, {98, 33}}},
        {"back to back", {{100, 20}, {122, 10}}, "", {{98, 34}, {98, 34}}},
        {"stamps go out with their zeros", {{100, 20}, {300, 30}}, "ab", {{100, 230}, {100, 210}}},
        {"a script with nothing to write",
         {{100, 20}, {200, 0}, {300, 10}},
         "x",
         {{100, 210}, {100, 210}}},
        {"a page boundary between scripts",
         {{4000, 90}, {4100, 10}},
         "",
         {{3998, 112}, {3998, 112}}},
        {"a page boundary in a head", {{4090, 100}}, "", {{4088, 102}, {4088, 12}}},
    };
    for (const Case& c : cases) {
        Blanking blanking(10000, c.message);
        blanking.keepBookAtDataSync();
        std::vector<Bytes> asFound;  // the book as the scan holds it at each find
        for (auto [marker, length] : c.scripts) {
            asFound.push_back(blanking.held());
            blanking.blank(marker, length);
        }
        EXPECT_LT(blanking.reported, c.scripts.size()) << c.what;
        blanking.writeQueued();
        EXPECT_EQ(blanking.reported, c.scripts.size()) << c.what;
        EXPECT_EQ(blanking.fs.writeLog, c.writes) << c.what;
        EXPECT_EQ(blanking.written(), blanking.held()) << c.what;
        Bytes textsOnly = blanking.held();
        for (std::size_t i = 0; i < c.scripts.size(); ++i) {
            auto [marker, length] = c.scripts[i];
            std::int64_t from = c.message.empty() ? marker - 2 : marker;
            std::int64_t to = std::min<std::int64_t>(marker + 10, marker + length);
            if (to > from)
                std::copy(asFound[i].begin() + from, asFound[i].begin() + to,
                          textsOnly.begin() + from);
        }
        EXPECT_TRUE(blanking.atDataSync == textsOnly) << c.what;
    }
}

// Room is set aside before any write for what a patch adds past the end of
// the book; without it the run writes nothing and reports no script.
TEST(ScriptBlanker, NoRoomPastTheEndWritesNothing) {
    Blanking blanking(300);
    blanking.blank(100, 400);
    blanking.fs.failReservationsTo(300);
    EXPECT_EQ(testing::errorOf([&] { blanking.writeQueued(); }), 61);
    EXPECT_EQ(blanking.fs.reserveLog, (std::vector<Transfer>{{300, 200}}));
    EXPECT_TRUE(blanking.fs.writeLog.empty());
    EXPECT_EQ(blanking.reported, 0u);
    EXPECT_EQ(blanking.written(), Bytes(300, 'b'));
}

// A book cut short under the run, here to 50 bytes, is not written into:
// the run's bytes would grow it back.
TEST(ScriptBlanker, BookCutShortIsNotGrownBack) {
    Blanking blanking(300);
    blanking.blank(100, 20);
    blanking.cut(50);
    EXPECT_EQ(testing::errorOf([&] { blanking.writeQueued(); }), 75);
    EXPECT_TRUE(blanking.fs.writeLog.empty());
    EXPECT_EQ(blanking.reported, 0u);
    EXPECT_EQ(blanking.written(), Bytes(50, 'b'));
}

// A window that holds one head at a time: each batch of writes waits for the
// heads before it, and every head goes out after the sync of its text.
TEST(ScriptBlanker, AFullWindowOfHeadsGoesOutBeforeTheNextOne) {
    Blanking blanking(20000, "", 40);
    std::vector<std::size_t> writesAtSync;
    blanking.fs.onSync = [&] { writesAtSync.push_back(blanking.fs.writeLog.size()); };
    for (std::int64_t marker : {100, 5000, 10000}) blanking.blank(marker, 20);
    blanking.writeQueued();
    EXPECT_EQ(blanking.fs.writeLog,
              (std::vector<Transfer>{
                  {98, 22}, {4998, 22}, {98, 12}, {9998, 22}, {4998, 12}, {9998, 12}}));
    EXPECT_EQ(writesAtSync, (std::vector<std::size_t>{2, 4, 5}));
    EXPECT_EQ(blanking.written(), blanking.held());
}

// Heads too close to part, in a window too small for both with the bytes
// between: they go out one window each.
TEST(ScriptBlanker, AStretchOfHeadsTheWindowCannotHoldGoesHeadByHead) {
    Blanking blanking(10000, "", 30);
    std::vector<std::size_t> writesAtSync;
    blanking.fs.onSync = [&] { writesAtSync.push_back(blanking.fs.writeLog.size()); };
    blanking.blank(100, 20);
    blanking.blank(122, 10);
    blanking.writeQueued();
    EXPECT_EQ(blanking.fs.writeLog, (std::vector<Transfer>{{98, 34}, {98, 12}, {120, 12}}));
    EXPECT_EQ(writesAtSync, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(blanking.written(), blanking.held());
}

// A book cut short between the texts and the heads, here to 105 bytes,
// gets no head: the heads would grow it back.
TEST(ScriptBlanker, BookCutBeforeItsHeadsIsNotGrownBack) {
    Blanking blanking(300);
    blanking.blank(100, 20);
    blanking.writeRuns();
    blanking.cut(105);
    EXPECT_EQ(testing::errorOf([&] { blanking.writeHeads(); }), 75);
    EXPECT_EQ(blanking.fs.writeLog, (std::vector<Transfer>{{98, 22}}));
    EXPECT_EQ(blanking.written(), Bytes(105, 'b'));
}

// A write that stops part-way: the scripts whose texts it put in the book
// are reported, and no other, and no head is written: every script is still
// tagged. A script A at 100 and a script B at 4000 whose tail spans the pages
// from 4096 and 8192 share the run [98, 9000).
TEST(ScriptBlanker, FailedRunReportsTheTextsItWroteAndNoHead) {
    struct Case {
        std::uint64_t at;
        std::optional<FsFault> fault;
        int error;
        std::size_t reported;
    };
    const Case cases[] = {
        {8192, {}, 61, 1},
        {8500, FsFault::DeviceIo, 57, 1},
        {5000, FsFault::Other, 75, 1},
        {4004, {}, 61, 1},
        {2000, {}, 61, 1},
        {115, {}, 61, 0},
        {104, {}, 61, 0},
        {98, {}, 61, 0},
    };
    for (const Case& c : cases) {
        Blanking blanking(20000);
        const Bytes original = blanking.held();
        blanking.blank(100, 20);
        blanking.blank(4000, 5000);
        const Bytes patched = blanking.held();
        blanking.fs.failWritesAt(c.at, c.fault);
        EXPECT_EQ(testing::errorOf([&] { blanking.writeQueued(); }), c.error) << c.at;
        EXPECT_EQ(blanking.reported, c.reported) << c.at;
        EXPECT_EQ(blanking.fs.dataSyncs, 0) << c.at;
        Bytes want = original;
        std::copy(patched.begin() + 98, patched.begin() + static_cast<std::ptrdiff_t>(c.at),
                  want.begin() + 98);
        for (std::ptrdiff_t head : {98, 3998})
            std::copy(original.begin() + head, original.begin() + head + 12, want.begin() + head);
        EXPECT_TRUE(blanking.written() == want) << c.at;
    }
}

}  // namespace
}  // namespace quillfader
