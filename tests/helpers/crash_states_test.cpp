// The crash judge on orders of writes made up from a run to its end: the
// text of every script, a barrier, then the heads, passes; each order that
// lets a tag go before its text, or a byte outside the scripts, or a
// command file removed before the sync, fails with what it broke.
#include "helpers/crash_states.h"

#include <gtest/gtest.h>

#include "helpers/test_seed.h"

namespace quillfader {
namespace {

using testing::BookEvent;
using testing::Bytes;
using Kind = BookEvent::Kind;

struct Book {
    Bytes original;
    testing::PatchResult reference;
    std::vector<testing::CrashJudge::Script> scripts;
};

BookEvent writeOf(const Bytes& from, std::int64_t start, std::int64_t end) {
    return {Kind::Write, static_cast<std::uint64_t>(start),
            Bytes(from.begin() + start, from.begin() + end)};
}

// The script's patch with its head as it was.
BookEvent textOf(const Book& book, const testing::CrashJudge::Script& s) {
    BookEvent write = writeOf(book.reference.book, s.start, s.end);
    std::copy(book.original.begin() + s.start, book.original.begin() + s.headEnd,
              write.bytes.begin());
    return write;
}

std::vector<BookEvent> textThenHeads(const Book& book, bool barrier) {
    std::vector<BookEvent> events;
    for (const auto& s : book.scripts) events.push_back(textOf(book, s));
    if (barrier) events.push_back({Kind::DataSync});
    for (const auto& s : book.scripts)
        events.push_back(writeOf(book.reference.book, s.start, s.headEnd));
    events.push_back({Kind::Sync});
    events.push_back({Kind::RemoveCommandFile});
    return events;
}

struct Order {
    const char* name;
    const char* book;
    std::function<std::vector<BookEvent>(const Book&)> events;
    const char* failure;  // what the judge must say; empty for none
    friend void PrintTo(const Order& o, std::ostream* os) { *os << o.name; }
};

const Order orders[] = {
    {"text_barrier_heads_plain", "page_edge_minus5_plain",
     [](const Book& b) { return textThenHeads(b, true); }, ""},
    {"text_barrier_heads_stamped", "page_edge_minus5_stamped",
     [](const Book& b) { return textThenHeads(b, true); }, ""},
    {"no_barrier", "sector_edge_minus5_plain",
     [](const Book& b) { return textThenHeads(b, false); },
     "power cut after event 2 (write of 12 bytes at 505), synced at the start"},
    {"each_script_in_one_write", "sector_edge_minus5_plain",
     [](const Book& b) {
         std::vector<BookEvent> events;
         for (const auto& s : b.scripts)
             events.push_back(writeOf(b.reference.book, s.start, s.end));
         events.push_back({Kind::Sync});
         events.push_back({Kind::RemoveCommandFile});
         return events;
     },
     "power cut after event 0 (write of 702 bytes at 505)"},
    {"head_across_a_page_in_one_write", "page_edge_minus5_stamped",
     [](const Book& b) {
         std::vector<BookEvent> events{
             writeOf(b.reference.book, b.scripts[0].start, b.scripts[0].end)};
         for (auto& e : textThenHeads(b, true)) events.push_back(e);
         return events;
     },
     "killed in event 0 (write of 700 bytes at 4091), written up to 4096: the script at 4091 (700 "
     "bytes) has lost its tag"},
    {"marker_before_text", "sector_edge_minus5_plain",
     [](const Book& b) {
         const auto& s = b.scripts[0];
         std::vector<BookEvent> events{writeOf(b.reference.book, s.marker, s.headEnd)};
         for (auto& e : textThenHeads(b, true)) events.push_back(e);
         return events;
     },
     "killed in event 0 (write of 10 bytes at 507), written up to 517: the script at 507"},
    {"head_with_part_of_its_text", "sector_edge_minus5_plain",
     [](const Book& b) {
         std::vector<BookEvent> events{writeOf(b.reference.book, b.scripts[0].start, 600)};
         for (auto& e : textThenHeads(b, true)) events.push_back(e);
         return events;
     },
     "killed in event 0 (write of 95 bytes at 505), written up to 600: the script at 507"},
    {"heads_first", "across_pieces_plain",
     [](const Book& b) {
         std::vector<BookEvent> events = textThenHeads(b, true);
         std::rotate(events.begin(), events.begin() + 5, events.end() - 2);
         return events;
     },
     "killed in event 0 (write of 12 bytes at 65529), written up to 65536: the script at 65531"},
    {"a_byte_outside", "page_edge_plus2_plain",
     [](const Book& b) {
         std::vector<BookEvent> events = textThenHeads(b, true);
         events.insert(events.begin() + 1, BookEvent{Kind::Write, 100, Bytes{0}});
         return events;
     },
     "killed in event 1 (write of 1 bytes at 100), written up to 101: byte 100, outside the "
     "scripts, has changed"},
    {"a_write_past_the_end", "at_the_end_stamped",
     [](const Book& b) {
         std::vector<BookEvent> events = textThenHeads(b, true);
         events.insert(events.begin(), BookEvent{Kind::Write, 11999, Bytes{0, 0}});
         return events;
     },
     "event 0 (write of 2 bytes at 11999) reaches past the book's end"},
    {"a_script_left_out", "at_the_end_plain",
     [](const Book& b) {
         std::vector<BookEvent> events = textThenHeads(b, true);
         events.erase(events.begin() + 4);
         return events;
     },
     "after every event byte 11398 is not what a run to its end leaves"},
    {"data_sync_only", "long_stamped",
     [](const Book& b) {
         std::vector<BookEvent> events = textThenHeads(b, true);
         events[events.size() - 2].kind = Kind::DataSync;
         return events;
     },
     "the command file is removed (event 34) with no sync of the book after its last write"},
    {"a_write_after_the_removal", "dense_plain",
     [](const Book& b) {
         std::vector<BookEvent> events = textThenHeads(b, true);
         events.push_back(events[b.scripts.size() + 1]);
         return events;
     },
     "the command file is removed (event 6002) with no sync of the book after its last write"},
};

class CrashJudgeOn : public ::testing::TestWithParam<Order> {};

TEST_P(CrashJudgeOn, TellsTheFirstBrokenRule) {
    const Order& order = GetParam();
    std::vector<testing::CrashBook> books = testing::crashBooks();
    auto named = std::find_if(books.begin(), books.end(),
                              [&](const testing::CrashBook& b) { return b.name == order.book; });
    ASSERT_NE(named, books.end()) << order.book;
    Book book{named->make(), {}, {}};
    book.reference = testing::patchBook(book.original, named->message);
    testing::CrashJudge judge(book.original, book.reference, named->message);
    book.scripts = judge.scripts();
    ASSERT_FALSE(book.scripts.empty());

    testing::CrashTally tally;
    std::string failure = judge.judge(order.events(book), testing::testSeed(), tally);
    EXPECT_EQ(tally.books, 1u);
    if (*order.failure) {
        EXPECT_TRUE(failure.starts_with(order.failure)) << failure;
        return;
    }
    EXPECT_EQ(failure, "");
    EXPECT_GT(tally.killStates, book.scripts.size());
    EXPECT_GT(tally.powerStates, book.scripts.size());
}

INSTANTIATE_TEST_SUITE_P(Orders, CrashJudgeOn, ::testing::ValuesIn(orders),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillfader
