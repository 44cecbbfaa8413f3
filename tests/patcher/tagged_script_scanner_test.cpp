#include "patcher/tagged_script_scanner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "helpers/test_seed.h"
#include "patch_run.h"

namespace quillfader {
namespace {

using testing::Bytes;
using testing::Faults;
using testing::Find;
using testing::How;
using testing::patchBook;
using testing::placeScript;

constexpr std::size_t piece = TaggedScriptScanner::pieceSize;

Bytes plain(std::size_t size) {
    return Bytes(size, 'a');
}

// The scan against the literal walk: the same error, the same scripts shown,
// the same book; the same finds, except that with a failed write the scan may
// have met a few more whose writes were still queued.
//
// A scan that fails writes no head after its last data sync: the book is
// the walk's but for those heads, which are the book's own. A failed write
// leaves each byte of the book its own or the patched one's, and every
// script still tagged, so a run again gives the patched book.
testing::PatchResult expectSameAsTheWalk(const Bytes& book, const Text& message,
                                         const Faults& faults, const std::string& context) {
    auto scan = patchBook(book, message, How::Scan, faults);
    auto walk = patchBook(book, message, How::Literal, faults);
    EXPECT_EQ(scan.error, walk.error) << context;
    std::vector<Find> finds = scan.finds;
    if (faults.writeAt && finds.size() > walk.finds.size()) finds.resize(walk.finds.size());
    EXPECT_EQ(finds, walk.finds) << context;
    if (!faults.writeAt) {
        EXPECT_EQ(scan.shown, walk.shown) << context;
        EXPECT_EQ(scan.book.size(), walk.book.size()) << context;
        for (std::size_t i = 0; i < scan.book.size() && i < walk.book.size(); ++i) {
            if (scan.book[i] == walk.book[i]) continue;
            auto at = static_cast<std::int64_t>(i);
            bool inHead = scan.error && i < book.size() && scan.book[i] == book[i] &&
                          std::any_of(scan.finds.begin(), scan.finds.end(), [&](const Find& f) {
                              return at >= f.marker - 2 &&
                                     at < f.marker + static_cast<std::int64_t>(tagMarkerLength);
                          });
            if (!inHead) {
                ADD_FAILURE() << context << ": byte " << i << " is not the walk's";
                break;
            }
        }
        return scan;
    }
    auto clean = patchBook(book, message);
    EXPECT_LE(scan.book.size(), clean.book.size()) << context;
    for (std::size_t i = 0; i < scan.book.size() && i < clean.book.size(); ++i) {
        bool own = i < book.size() && scan.book[i] == book[i];
        if (!own && scan.book[i] != clean.book[i]) {
            ADD_FAILURE() << context << ": byte " << i << " neither the book's nor patched";
            break;
        }
    }
    // A stamp that holds the marker makes a tagged script again, which a
    // run again patches anew.
    bool restamps = message.find(tagMarker()) != Text::npos;
    if (!restamps) {
        EXPECT_TRUE(patchBook(scan.book, message).book == clean.book) << context << ": again";
    }
    return scan;
}

TEST(TaggedScriptScanner, WorkedBookWithAndWithoutMessage) {
    Bytes book = plain(120);
    placeScript(book, 32, 59);
    for (const Text& message : {Text(""), Text("Removed")}) {
        for (How how : {How::Scan, How::Literal}) {
            auto result = patchBook(book, message, how);
            EXPECT_EQ(result.finds, (std::vector<Find>{{34, 59}}));
            EXPECT_EQ(result.shown, 1u);
            Bytes want = book;
            std::size_t from = message.empty() ? 32 : 34;
            std::fill(want.begin() + from, want.begin() + 93, 0);
            std::copy(message.begin(), message.end(), want.begin() + 34);
            EXPECT_EQ(result.book, want) << "message <" << message << ">";
        }
    }
}

TEST(TaggedScriptScanner, BookWithoutMarkersIsReadAndLeftAlone) {
    Bytes book = plain(5000);
    for (std::size_t i = 16; i < book.size(); i += 37) book[i] = '-';
    auto result = patchBook(book, "");
    EXPECT_TRUE(result.finds.empty());
    EXPECT_TRUE(result.writes.empty());
    EXPECT_EQ(result.book, book);
}

TEST(TaggedScriptScanner, MarkerAtEveryOffsetIsFoundOnce) {
    for (std::size_t m = 32; m <= 80; ++m) {
        Bytes book = plain(128);
        placeScript(book, m - 2, 12);
        auto result = patchBook(book, "");
        EXPECT_EQ(result.finds, (std::vector<Find>{{static_cast<std::int64_t>(m), 12}})) << m;
    }
}

TEST(TaggedScriptScanner, MarkersAcrossBlockAndPieceEdges) {
    // First byte on a block's last byte; first "-" last of one block, second
    // "-" first of the next; then a marker and a length word across the edge
    // between the first two pieces, and the length word wholly in the first.
    for (std::size_t m : {std::size_t{47}, std::size_t{63}, std::size_t{64}, std::size_t{48},
                          piece - 5, piece - 1, piece, piece + 1, piece - 10}) {
        Bytes book = plain(piece + 100);
        placeScript(book, m - 2, 10);
        EXPECT_EQ(patchBook(book, "").finds,
                  (std::vector<Find>{{static_cast<std::int64_t>(m), 10}}))
            << m;
    }
}

TEST(TaggedScriptScanner, BackToBackScriptsInFileOrder) {
    Bytes book = plain(40);
    placeScript(book, 30, 20);
    placeScript(book, 52, 15, 15);
    book.resize(100, 'a');
    auto result = patchBook(book, "");
    EXPECT_EQ(result.finds, (std::vector<Find>{{32, 20}, {54, 15}}));
}

TEST(TaggedScriptScanner, MarkerAtTheVeryEndGrowsTheBook) {
    for (std::size_t size : {std::size_t{50}, std::size_t{64}, std::size_t{70}, piece + 3}) {
        Bytes book = plain(size - 12);
        placeScript(book, size - 12, 40);
        ASSERT_EQ(book.size(), size);
        auto result = patchBook(book, "");
        EXPECT_EQ(result.finds, (std::vector<Find>{{static_cast<std::int64_t>(size - 10), 40}}));
        EXPECT_EQ(result.book.size(), size - 10 + 40);
    }
}

// A fill past the end of the book makes it longer, and the scan reads on
// over what it wrote: a bad spot there fails it as it fails the walk.
TEST(TaggedScriptScanner, BlankingThatGrowsTheBookIsReadOn) {
    Bytes book = plain(100);
    placeScript(book, 88, 0x3000);
    for (std::uint64_t bad : {0u, 5000u, 90u + 0x3000 - 1}) {
        Faults faults;
        if (bad) faults.readAt = bad;
        auto result = expectSameAsTheWalk(book, "", faults, "bad spot " + std::to_string(bad));
        EXPECT_EQ(result.book.size(), 90u + 0x3000);
        EXPECT_EQ(result.error, bad ? 57 : 0);
        EXPECT_EQ(result.shown, 1u);
    }
}

TEST(TaggedScriptScanner, DashInTheFirst16BytesIsBadRecordNumber) {
    for (std::size_t size : {100u, 16u, 5u}) {
        Bytes book = plain(size);
        book[size > 15 ? 15 : 2] = '-';
        if (size == 100) placeScript(book, 40, 12);
        auto result = patchBook(book, "");
        EXPECT_EQ(result.error, 63) << size;
        EXPECT_TRUE(result.finds.empty());
        EXPECT_TRUE(result.writes.empty());
    }
    // The first block's read must succeed before its "-" counts.
    Bytes book = plain(100);
    book[2] = '-';
    for (auto [bad, error] : {std::pair{10, 57}, std::pair{20, 63}}) {
        Faults faults;
        faults.readAt = bad;
        EXPECT_EQ(patchBook(book, "", How::Scan, faults).error, error) << bad;
        EXPECT_EQ(patchBook(book, "", How::Literal, faults).error, error) << bad;
    }
}

TEST(TaggedScriptScanner, WholeBlocksEndWithOneEmptyRead) {
    Bytes book = plain(64);
    placeScript(book, 40, 10);
    auto result = patchBook(book, "");
    EXPECT_EQ(result.finds.size(), 1u);
    EXPECT_EQ(result.book.size(), 64u);
}

// Blankings that leave the marker standing, or stamp it again, must still be
// counted once.
TEST(TaggedScriptScanner, StandingOrStampedMarkerIsCountedOnce) {
    const Text marker = tagMarker();
    const std::pair<int, Text> cases[] = {
        {0, ""},                     // only the length word is zeroed
        {0, "x"},                    // nothing is written at all
        {10, marker},                // the stamp is the marker
        {40, "ab" + marker + "cd"},  // the stamp holds the marker
        {40, marker + marker},       // twice
        {5, marker},                 // too long: zeros only
    };
    for (const auto& [length, message] : cases) {
        for (std::size_t at : {40u, 120u - 12u}) {  // in mid-book and at the very end
            Bytes book = plain(120);
            placeScript(book, at - 2, length);
            book.resize(120, 'a');
            auto fast = patchBook(book, message, How::Scan, {}, 10);
            EXPECT_EQ(fast.finds.size(), 1u)
                << "length " << length << " <" << message << "> at " << at;
            auto slow = patchBook(book, message, How::Literal, {}, 10);
            EXPECT_EQ(slow.finds, fast.finds);
            EXPECT_EQ(slow.book, fast.book);
        }
    }
}

// Each byte is read once, in order: every read starts where the one before
// it stopped.
TEST(TaggedScriptScanner, ReadsTheBookOnceInPieces) {
    Bytes book = plain(5 * piece + 123);
    for (std::size_t m = 100; m + 300 < book.size(); m += 997) placeScript(book, m - 2, 200);
    placeScript(book, piece - 7, 30);  // waits for the second piece
    testing::TempDir dir;
    auto path = dir.write("book.tbk", book);
    testing::FaultyFileSystem fs;
    ChannelTable channels(fs);
    channels.open(1, path, ChannelMode::Byte);
    channels.open(2, path, ChannelMode::Byte);
    std::size_t shown = 0;
    ScriptBlanker blanker(channels, 2, "", [&](std::size_t scripts) { shown += scripts; });
    TaggedScriptScanner().scan(channels, 1, blanker);
    EXPECT_GT(shown, 300u);
    std::uint64_t next = 0;
    for (const auto& read : fs.readLog) {
        EXPECT_EQ(read.offset, next);
        next = read.offset + read.size;
    }
    EXPECT_EQ(next, book.size());
    EXPECT_EQ(fs.readLog.size(), book.size() / piece + 1);
}

// A read that fails part-way through a piece: the scan patches what the walk
// patches before its reads meet the failing byte, and fails the same way.
TEST(TaggedScriptScanner, ReadFailingPartWayThroughAPiece) {
    const auto p = static_cast<std::int64_t>(piece);
    Bytes book = plain(piece + 1000);
    // Two close together; one whose window reaches into the next piece; one
    // whose length word the pieces share.
    for (std::int64_t m : {std::int64_t{1000}, std::int64_t{1040}, p - 20, p + 1})
        placeScript(book, static_cast<std::size_t>(m - 2), 24);
    // Stamps of 40 bytes, whose last bytes the walk skips: right after one a
    // marker, right after another a "-".
    placeScript(book, 3000 - 2, 40);
    placeScript(book, 3040 - 2, 30);
    placeScript(book, 5000 - 2, 40);
    book[5045] = '-';
    const Text longStamp(40, 's');
    // Bad spots from in front of each marker to past its window, or over the
    // stamp's last bytes and past them.
    struct Group {
        std::vector<std::int64_t> markers;
        std::vector<Text> messages;
        std::int64_t from, to;  // relative to the marker
    };
    const Group groups[] = {{{1000, 1040, p - 20, p + 1}, {"", "Gone"}, -3, 33},
                            {{3000, 3040, 5000}, {longStamp}, 14, 44}};
    for (const Group& group : groups) {
        for (const Text& message : group.messages) {
            for (std::int64_t m : group.markers) {
                for (std::int64_t x = m + group.from; x <= m + group.to; ++x) {
                    Faults faults;
                    faults.readAt = static_cast<std::uint64_t>(x);
                    expectSameAsTheWalk(book, message, faults,
                                        "marker " + std::to_string(m) + " read fault at " +
                                            std::to_string(x) + " <" + message + ">");
                }
            }
        }
    }
    Faults early;
    early.readAt = 7;  // in the first block
    EXPECT_EQ(patchBook(book, "", How::Scan, early).error, 57);

    // Two bad spots: the one right in front of the floor after a stamp and
    // one in the block or window that the walk reads from there, or two in
    // the stamp's skipped bytes.
    for (std::int64_t floor : {std::int64_t{3040}, std::int64_t{5040}}) {
        for (std::int64_t first : {floor - 2, floor - 1, floor - 20}) {
            for (std::int64_t second : {floor + 3, floor + 20, floor + 35, floor - 10}) {
                Faults two;
                two.readAt = static_cast<std::uint64_t>(first);
                two.secondReadAt = static_cast<std::uint64_t>(second);
                expectSameAsTheWalk(
                    book, longStamp, two,
                    "bad spots " + std::to_string(first) + " and " + std::to_string(second));
            }
        }
    }
}

// Markers near the channel's last position in a sparse book of more than
// 2 GiB: each one that the walk finds before its reads pass that position,
// and then error 63. A patch that would cross that position is not begun,
// so its script is left as it was; the texts blanked before it keep their
// heads, as a failing run leaves them, for a run again to count.
TEST(TaggedScriptScanner, LastPositionOfTheChannel) {
    constexpr std::int64_t last = 2147483647;
    struct Case {
        std::vector<std::pair<std::int64_t, int>> scripts;  // marker, length
        std::vector<std::int64_t> found;
        std::vector<std::int64_t> patched;
    };
    constexpr std::int64_t size = last + 4097;
    const Case cases[] = {
        // The walk's blocks start at 16-byte offsets again after the first
        // find: the last marker it can take begins at last - 17; a later
        // one's fill crosses the last position.
        {{{last + 1 - 40000, 30}, {last - 47, 100}},
         {last + 1 - 40000, last - 47},
         {last + 1 - 40000}},
        // Here the first find moves the blocks so that the window of the
        // second marker's block crosses it.
        {{{last - 647, 12}, {last - 17, 12}}, {last - 647}, {last - 647}},
        {{{last - 3000, 20000}}, {last - 3000}, {}},
    };
    for (const Case& c : cases) {
        testing::TempDir dir;
        auto path = dir.write("huge.tbk", Bytes(16, 'a'));
        std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
        // Its text as far as the book reaches.
        auto scriptOf = [&](std::int64_t m, int length) {
            Bytes script(static_cast<std::size_t>(std::min<std::int64_t>(length, size - m) + 2),
                         't');
            placeScript(script, 0, length);
            return script;
        };
        {
            std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
            for (auto [m, length] : c.scripts) {
                Bytes script = scriptOf(m, length);
                file.seekp(m - 2);
                file.write(reinterpret_cast<const char*>(script.data()),
                           static_cast<std::streamsize>(script.size()));
            }
        }
        auto result = testing::patchFile(path, "", How::Scan);
        std::vector<std::int64_t> found;
        for (const Find& find : result.finds) found.push_back(find.marker);
        EXPECT_EQ(result.error, 63) << c.scripts.front().first;
        EXPECT_EQ(found, c.found) << c.scripts.front().first;
        EXPECT_EQ(result.shown, c.patched.size());
        EXPECT_EQ(static_cast<std::int64_t>(std::filesystem::file_size(path)), size);
        std::ifstream file(path, std::ios::binary);
        for (auto [m, length] : c.scripts) {
            Bytes want = scriptOf(m, length), bytes(want.size());
            file.seekg(m - 2);
            file.read(reinterpret_cast<char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
            if (std::find(c.patched.begin(), c.patched.end(), m) != c.patched.end())
                std::fill(want.begin() + 2 + tagMarkerLength, want.end(), 0);
            EXPECT_TRUE(bytes == want) << m;
        }
    }
}

// A book that ends right at the channel's last position is read to its end,
// with the markers in it patched: only a byte past that position fails.
TEST(TaggedScriptScanner, ABookEndingAtTheLastPositionIsReadToItsEnd) {
    constexpr std::int64_t reach = 2147483647;  // just past the last byte a channel takes
    testing::TempDir dir;
    auto path = dir.write("huge.tbk", Bytes(16, 'a'));
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(reach));
    Bytes head(2 + tagMarkerLength);
    placeScript(head, 0, 30);
    {
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(reach - 30 - 2);
        file.write(reinterpret_cast<const char*>(head.data()),
                   static_cast<std::streamsize>(head.size()));
    }
    auto result = testing::patchFile(path, "", How::Scan);
    EXPECT_EQ(result.error, 0);
    EXPECT_EQ(result.finds, (std::vector<Find>{{reach - 30, 30}}));
    EXPECT_EQ(std::filesystem::file_size(path), static_cast<std::uintmax_t>(reach));
}

// Random books: dense ones, floods of "-", markers at block and piece edges,
// length words split across pieces, scripts that grow the book, messages that
// hold the marker; some with a read or a write failing at a chosen byte.
TEST(TaggedScriptScanner, ScanMatchesTheLiteralWalkOnRandomBooks) {
    std::mt19937_64 random(testing::testSeed(20261231));
    const Text marker = tagMarker();
    auto pick = [&](std::uint64_t low, std::uint64_t high) {
        return std::uniform_int_distribution<std::uint64_t>(low, high)(random);
    };
    std::size_t totalFinds = 0, refused = 0, faulted = 0;
    for (int round = 0; round < 300; ++round) {
        std::size_t size = pick(0, 4) == 0 ? pick(0, 40) : pick(16, 3 * piece);
        Bytes book(size);
        int dashOdds = static_cast<int>(pick(0, 3) == 0 ? pick(0, 2) : pick(2, 300));
        for (std::size_t i = 0; i < size; ++i) {
            book[i] = static_cast<std::uint8_t>(pick(0, 255));
            if (book[i] == '-' && (i < 16 ? round % 50 != 0 : pick(0, dashOdds) != 0))
                book[i] = 'q';
            if (i >= 16 && pick(0, dashOdds) == 0) book[i] = '-';
        }
        bool dense = pick(0, 3) == 0;
        int scripts = size > 40 ? static_cast<int>(dense ? size / pick(30, 400) : pick(0, 30)) : 0;
        for (int s = 0; s < scripts; ++s) {
            std::size_t m = pick(18, size - 1);
            if (pick(0, 3) == 0) m = m / 16 * 16 + (pick(0, 1) ? 15 : 0);
            if (pick(0, 5) == 0) m = m / piece * piece + pick(0, 3) - (pick(0, 1) ? 11 : 0);
            if (pick(0, 5) == 0) m = size - pick(1, 10);
            m = std::clamp<std::size_t>(m, 18, size - 1);
            int length = static_cast<int>(dense             ? pick(0, 200)
                                          : pick(0, 3) == 0 ? pick(0, 12)
                                                            : pick(10, 3000));
            if (pick(0, 10) == 0) length = static_cast<int>(pick(0, 65535));
            book[m - 2] = static_cast<std::uint8_t>(length & 0xFF);
            book[m - 1] = static_cast<std::uint8_t>(length >> 8);
            for (std::size_t k = 0; k < marker.size() && m + k < size; ++k) book[m + k] = marker[k];
        }
        Text message;
        switch (pick(0, 5)) {
            case 0:
            case 1:
                break;
            case 2:
                message = "Script removed";
                break;
            case 3:
                message = marker;
                break;
            case 4:
                message = "x-" + marker + "--";
                break;
            default:
                message = Text(pick(1, 50), '-');
        }
        Faults faults;
        if (size > 16 && pick(0, 2) == 0) {
            // A byte the walk's writes cover, or any byte for a read.
            auto clean = patchBook(book, message, How::Literal);
            bool onWrites = !clean.writes.empty() && pick(0, 1) == 0;
            if (onWrites) {
                const auto& write = clean.writes[pick(0, clean.writes.size() - 1)];
                std::uint64_t edge = pick(0, 1) ? write.offset : write.offset + write.size - 1;
                faults.writeAt = pick(0, 1) ? edge : write.offset + pick(0, write.size - 1);
                std::uint64_t page = (write.offset / 4096 + 1) * 4096;
                if (pick(0, 1) && page < write.offset + write.size) faults.writeAt = page;
                if (pick(0, 1)) faults.writeFault = FsFault::DeviceIo;
            } else {
                faults.readAt = pick(0, size - 1);
                if (!clean.finds.empty() && pick(0, 1)) {
                    const Find& find = clean.finds[pick(0, clean.finds.size() - 1)];
                    faults.readAt = static_cast<std::uint64_t>(find.marker) + pick(0, 40) - 3;
                }
            }
            ++faulted;
        }
        std::string context = "round " + std::to_string(round) + " size " + std::to_string(size);
        auto result = expectSameAsTheWalk(book, message, faults, context);
        if (::testing::Test::HasFailure()) return;
        totalFinds += result.finds.size();
        refused += result.error != 0;
    }
    std::printf("%zu finds, %zu books refused or failed, %zu with a fault\n", totalFinds, refused,
                faulted);
    EXPECT_GT(totalFinds, 2000u);
    EXPECT_GT(refused, 20u);
}

}  // namespace
}  // namespace quillfader
