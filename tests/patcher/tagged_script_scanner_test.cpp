#include "patcher/tagged_script_scanner.h"

#include <gtest/gtest.h>

#include <random>

#include "literal_block_walk.h"
#include "patch_run.h"

namespace quillfader {
namespace {

using testing::Bytes;
using testing::errorOf;
using testing::Find;
using testing::patchBook;
using testing::placeScript;

const testing::Walk literal = testing::literalBlockWalk;

Bytes plain(std::size_t size) {
    return Bytes(size, 'a');
}

TEST(TaggedScriptScanner, WorkedBookWithAndWithoutMessage) {
    Bytes book = plain(120);
    placeScript(book, 32, 59);
    for (const Text& message : {Text(""), Text("Removed")}) {
        for (const auto& walk : {testing::fastScan(), literal}) {
            auto result = patchBook(book, message, walk);
            EXPECT_EQ(result.finds, (std::vector<Find>{{34, 59}}));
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

TEST(TaggedScriptScanner, MarkersAcrossBlockEdges) {
    // First byte on a block's last byte; first "-" last of one block, second
    // "-" first of the next: both are the same placement seen from two blocks.
    for (std::size_t m : {47u, 63u, 64u, 48u}) {
        Bytes book = plain(100);
        placeScript(book, m - 2, 10);
        EXPECT_EQ(patchBook(book, "").finds.size(), 1u) << m;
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
    for (std::size_t size : {50u, 64u, 70u}) {
        Bytes book = plain(size - 12);
        placeScript(book, size - 12, 40);
        ASSERT_EQ(book.size(), size);
        auto result = patchBook(book, "");
        EXPECT_EQ(result.finds, (std::vector<Find>{{static_cast<std::int64_t>(size - 10), 40}}));
        EXPECT_EQ(result.book.size(), size - 10 + 40);
    }
}

TEST(TaggedScriptScanner, DashInTheFirst16BytesIsBadRecordNumber) {
    for (std::size_t size : {100u, 16u, 5u}) {
        Bytes book = plain(size);
        book[size > 15 ? 15 : 2] = '-';
        if (size == 100) placeScript(book, 40, 12);
        testing::TempDir dir;
        auto path = dir.write("book.tbk", book);
        testing::FaultyFileSystem fs;
        ChannelTable channels(fs);
        channels.open(1, path, ChannelMode::Byte);
        int finds = 0;
        EXPECT_EQ(errorOf([&] {
                      TaggedScriptScanner().scan(channels, 1,
                                                 [&](std::int64_t, int) { return ++finds, 0u; });
                  }),
                  63)
            << size;
        EXPECT_EQ(finds, 0);
        EXPECT_TRUE(fs.writeLog.empty());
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
            auto fast = patchBook(book, message, testing::fastScan(), 10);
            EXPECT_EQ(fast.finds.size(), 1u)
                << "length " << length << " <" << message << "> at " << at;
            auto slow = patchBook(book, message, literal, 10);
            EXPECT_EQ(slow.finds, fast.finds);
            EXPECT_EQ(slow.book, fast.book);
        }
    }
}

// Random books: markers at random offsets (block edges and the end among
// them), "-" noise, random length words, messages that may hold the marker.
TEST(TaggedScriptScanner, FastScanMatchesTheLiteralWalkOnRandomBooks) {
    const std::uint64_t seed = 20261231;
    std::printf("random books from seed %llu\n", static_cast<unsigned long long>(seed));
    std::mt19937_64 random(seed);
    const Text marker = tagMarker();
    auto pick = [&](std::uint64_t low, std::uint64_t high) {
        return std::uniform_int_distribution<std::uint64_t>(low, high)(random);
    };
    std::size_t totalFinds = 0, refused = 0;
    for (int round = 0; round < 400; ++round) {
        std::size_t size = pick(0, 4) == 0 ? pick(0, 40) : pick(16, 200000);
        Bytes book(size);
        int dashOdds = static_cast<int>(pick(2, 300));
        for (std::size_t i = 0; i < size; ++i) {
            book[i] = static_cast<std::uint8_t>(pick(0, 255));
            if (book[i] == '-' && i >= 16 && pick(0, dashOdds) != 0) book[i] = 'q';
            if (book[i] == '-' && i < 16 && round % 50 != 0) book[i] = 'q';
            if (pick(0, dashOdds) == 0 && i >= 16) book[i] = '-';
        }
        int scripts = size > 40 ? static_cast<int>(pick(0, 30)) : 0;
        for (int s = 0; s < scripts; ++s) {
            std::size_t m = pick(18, size - 1);
            if (pick(0, 3) == 0) m = m / 16 * 16 + (pick(0, 1) ? 15 : 0);
            if (pick(0, 5) == 0) m = size - pick(1, 10);
            m = std::clamp<std::size_t>(m, 18, size - 1);
            int length = static_cast<int>(pick(0, 3) == 0 ? pick(0, 12) : pick(10, 3000));
            if (pick(0, 10) == 0) length = static_cast<int>(pick(0, 65535));
            book[m - 2] = static_cast<std::uint8_t>(length & 0xFF);
            book[m - 1] = static_cast<std::uint8_t>(length >> 8);
            for (std::size_t k = 0; k < marker.size() && m + k < size; ++k) book[m + k] = marker[k];
        }
        Text message;
        switch (pick(0, 4)) {
            case 0:
                break;
            case 1:
                message = "Script removed";
                break;
            case 2:
                message = marker;
                break;
            case 3:
                message = "x-" + marker + "--";
                break;
            default:
                message = Text(pick(1, 50), '-');
        }
        std::vector<Find> fastFinds, slowFinds;
        Bytes fastBook, slowBook;
        int fastError = errorOf([&] {
            auto r = patchBook(book, message, testing::fastScan());
            fastFinds = r.finds;
            fastBook = r.book;
        });
        int slowError = errorOf([&] {
            auto r = patchBook(book, message, literal);
            slowFinds = r.finds;
            slowBook = r.book;
        });
        ASSERT_EQ(fastError, slowError) << "round " << round;
        ASSERT_EQ(fastFinds, slowFinds) << "round " << round << " size " << size;
        ASSERT_EQ(fastBook, slowBook) << "round " << round;
        totalFinds += fastFinds.size();
        refused += fastError != 0;
    }
    std::printf("%zu finds, %zu books refused\n", totalFinds, refused);
    EXPECT_GT(totalFinds, 1000u);
    EXPECT_GT(refused, 0u);
}

}  // namespace
}  // namespace quillfader
