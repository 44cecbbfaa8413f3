/*
 * Replays the recorded writes and syncs of a run on a copy of the original book and judges the
 * states that a kill or a power cut could leave on disk. CrashJudge takes the places of the
 * scripts from a reference patch. For each write it checks the states of a kill at page edges,
 * then random mixes of sector values since the last sync, and at the end the finished book and the
 * order of the command file's removal. crashBooks supplies books whose scripts lie at awkward
 * offsets, and CrashBookTest sets up a folder for one of them and passes the recorded events to
 * the judge.
 */
#include "helpers/crash_states.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "helpers/tagged_book.h"
#include "helpers/test_seed.h"
#include "patcher/tag_marker.h"
#include "tools/book_maker.h"

namespace quillfader::testing {
namespace {

using Kind = BookEvent::Kind;

// Both roundings expect offsets of zero or more, since division truncates toward zero. With a unit
// of 512, down turns 1000 into 512 and up turns it into 1024; a multiple of the unit stays as it
// is in both.
std::int64_t down(std::int64_t at, std::int64_t unit) {
    return at / unit * unit;
}
std::int64_t up(std::int64_t at, std::int64_t unit) {
    return (at + unit - 1) / unit * unit;
}

// The offsets from and to count from the start of the book; view holds the book from viewAt on, so
// from must not lie before viewAt.
bool same(std::span<const std::uint8_t> view, std::int64_t viewAt, const Bytes& book,
          std::int64_t from, std::int64_t to) {
    return std::memcmp(view.data() + (from - viewAt), book.data() + from,
                       static_cast<std::size_t>(to - from)) == 0;
}

std::string eventName(const std::vector<BookEvent>& events, std::size_t e) {
    const BookEvent& event = events[e];
    return "event " + std::to_string(e) + " (write of " + std::to_string(event.bytes.size()) +
           " bytes at " + std::to_string(event.offset) + ")";
}

// What the sector holds in a power-cut state: its value at the sync, or
// after one of the writes since, which come in `writes` in order.
void drawSector(std::mt19937_64& random, const std::vector<BookEvent>& events,
                const std::vector<std::size_t>& writes, std::span<std::uint8_t> view,
                std::int64_t viewAt, std::int64_t from, std::int64_t to) {
    // Both ends can be drawn: 0 leaves the synced value, and the full count gives the newest one.
    // The kept writes are replayed in order, so with 2 of 3 kept the second lies over the first
    // and the third is lost.
    const auto kept = std::uniform_int_distribution<std::size_t>(0, writes.size())(random);
    for (std::size_t k = 0; k < kept; ++k) {
        const BookEvent& write = events[writes[k]];
        auto at = static_cast<std::int64_t>(write.offset);
        // Only the part of the write inside this sector is copied. For the sector 512 to 1024 and
        // 100 bytes written at 1000, that is the first 24 bytes. The caller lists only writes that
        // reach the sector, so the length is above zero.
        std::int64_t a = std::max(from, at);
        std::int64_t b = std::min(to, at + static_cast<std::int64_t>(write.bytes.size()));
        std::memcpy(view.data() + (a - viewAt), write.bytes.data() + (a - at),
                    static_cast<std::size_t>(b - a));
    }
}

}  // namespace

void CrashTally::print(const char* what) const {
    std::printf("crash states judged, %s: %zu books | %zu kill states | %zu power states\n", what,
                books, killStates, powerStates);
}

CrashJudge::CrashJudge(Bytes original, const PatchResult& reference, const Text& message)
    : original_(std::move(original)), reference_(reference.book) {
    for (const Find& find : reference.finds) {
        const ScriptRegion region = regionOf(find, message);
        scripts_.push_back({find.marker, region.start, region.headEnd, region.end});
    }
    // scriptsIn searches by halving and needs this order.
    std::sort(scripts_.begin(), scripts_.end(),
              [](const Script& a, const Script& b) { return a.start < b.start; });
}

// Gives the half-open range of indexes of the scripts that share a byte with from..to. With
// scripts at 100..200 and 300..400, the range 200..300 gives {1, 1}, which is empty. The first
// search relies on the ends rising along with the starts.
std::pair<std::size_t, std::size_t> CrashJudge::scriptsIn(std::int64_t from,
                                                          std::int64_t to) const {
    auto first = std::partition_point(scripts_.begin(), scripts_.end(),
                                      [&](const Script& s) { return s.end <= from; });
    auto last =
        std::partition_point(first, scripts_.end(), [&](const Script& s) { return s.start < to; });
    return {static_cast<std::size_t>(first - scripts_.begin()),
            static_cast<std::size_t>(last - scripts_.begin())};
}

// A script may be in any state while its head is still the original's, as its tag can then be
// found again. Once the head differs in a byte, everything after it must already be as in the
// reference. The view must hold each script found in full, even where it sticks out of from..to.
std::string CrashJudge::cutScriptIn(std::span<const std::uint8_t> view, std::int64_t viewAt,
                                    std::int64_t from, std::int64_t to) const {
    auto [first, last] = scriptsIn(from, to);
    for (std::size_t i = first; i < last; ++i) {
        const Script& s = scripts_[i];
        if (!same(view, viewAt, original_, s.start, s.headEnd) &&
            !same(view, viewAt, reference_, s.headEnd, s.end))
            return "the script at " + std::to_string(s.marker) + " (" +
                   std::to_string(s.end - s.marker) +
                   " bytes) has lost its tag while its text is not blank";
    }
    return "";
}

// Walks the gaps between the scripts. The loop runs one step past the last script to cover the gap
// up to the end: for 0..100 with a script at 20..40 it compares 0..20 and then 40..100. Taking the
// larger offset keeps it from stepping back when a script starts before the range.
std::string CrashJudge::changedOutside(std::span<const std::uint8_t> view, std::int64_t viewAt,
                                       std::int64_t from, std::int64_t to) const {
    auto [first, last] = scriptsIn(from, to);
    std::int64_t at = from;
    for (std::size_t i = first; i <= last; ++i) {
        std::int64_t gapEnd = i < last ? std::max(at, scripts_[i].start) : to;
        for (; at < gapEnd; ++at)
            if (view[static_cast<std::size_t>(at - viewAt)] !=
                original_[static_cast<std::size_t>(at)])
                return "byte " + std::to_string(at) + ", outside the scripts, has changed";
        if (i < last) at = std::max(at, scripts_[i].end);
    }
    return "";
}

std::string CrashJudge::failureIn(const Bytes& book) const {
    // The size comes first because the checks below use the same offsets in both books.
    if (book.size() != original_.size())
        return "the book is " + std::to_string(book.size()) + " bytes, not " +
               std::to_string(original_.size());
    auto size = static_cast<std::int64_t>(book.size());
    std::string failure = changedOutside(book, 0, 0, size);
    return failure.empty() ? cutScriptIn(book, 0, 0, size) : failure;
}

// True for a head that is neither wholly the original's nor wholly the reference's, that is, one
// caught partly written.
bool CrashJudge::headCut(const Bytes& book, std::size_t script) const {
    const Script& s = scripts_[script];
    return !same(book, 0, original_, s.start, s.headEnd) &&
           !same(book, 0, reference_, s.start, s.headEnd);
}

// Each state differs from the one judged before it only where its last
// write, or its sectors, reach: the scripts and bytes elsewhere keep the
// verdict they had.
std::string CrashJudge::judge(const std::vector<BookEvent>& events, std::uint64_t seed,
                              CrashTally& tally) const {
    ++tally.books;
    std::mt19937_64 random(seed);
    // current has every write so far applied, as the system's cache would; synced is the book at
    // the last sync, the least that a power cut leaves.
    Bytes current = original_, synced = original_;
    std::string lastSync = "the start";
    std::vector<std::size_t> sinceSync;  // the writes since the last sync of either kind
    for (std::size_t e = 0; e < events.size(); ++e) {
        const BookEvent& event = events[e];
        if (event.kind == Kind::Sync || event.kind == Kind::DataSync) {
            synced = current;
            sinceSync.clear();
            lastSync = "event " + std::to_string(e);
        }
        if (event.kind != Kind::Write) continue;
        auto from = static_cast<std::int64_t>(event.offset);
        std::int64_t to = from + static_cast<std::int64_t>(event.bytes.size());
        // The copies below go into a buffer of the original's size, so a write past it has to be
        // stopped here.
        if (to > static_cast<std::int64_t>(original_.size()))
            return eventName(events, e) + " reaches past the book's end";

        // Killed: the write stops at a page edge, or is made whole.
        for (std::int64_t done = from;;) {
            // With pages of 4096 bytes, 100 bytes written at 4090 give two states: written up to
            // 4096 and up to 4190.
            std::int64_t stop = std::min(down(done, page) + page, to);
            std::memcpy(current.data() + done, event.bytes.data() + (done - from),
                        static_cast<std::size_t>(stop - done));
            ++tally.killStates;
            std::string failure = changedOutside(current, 0, done, stop);
            if (failure.empty()) failure = cutScriptIn(current, 0, done, stop);
            if (!failure.empty())
                return "killed in " + eventName(events, e) + ", written up to " +
                       std::to_string(stop) + ": " + failure;
            if (stop == to) break;
            done = stop;
        }
        // Added before the power states are drawn, so that this write can be kept or lost in them
        // like the earlier ones.
        sinceSync.push_back(e);

        // Power cut: each sector of the scripts this write reaches holds one
        // of its values since the last sync. A byte outside the scripts can
        // only hold a value a kill state above has shown.
        std::int64_t lo = down(from, sector), hi = up(to, sector);
        // The range is widened to whole sectors, because a neighbouring script in the same sector
        // can fall back to an older value along with it.
        auto [first, last] = scriptsIn(lo, hi);
        if (first == last) continue;
        // The view is stretched to hold the scripts in full, as cutScriptIn reads them whole. It
        // begins on a sector edge, so that entry s of writesOf is sector s of the view; the last
        // sector may be cut short by the end of the book.
        std::int64_t viewAt = std::min(lo, down(scripts_[first].start, sector));
        std::int64_t viewEnd = std::min(std::max(hi, scripts_[last - 1].end),
                                        static_cast<std::int64_t>(original_.size()));
        std::vector<std::vector<std::size_t>> writesOf(
            static_cast<std::size_t>(up(viewEnd - viewAt, sector) / sector));
        for (std::size_t w : sinceSync) {
            auto a = std::max(viewAt, static_cast<std::int64_t>(events[w].offset));
            auto b = std::min(viewEnd,
                              static_cast<std::int64_t>(events[w].offset + events[w].bytes.size()));
            if (a >= b) continue;
            // Lists the write under each sector it touches. With 512-byte sectors and a view from
            // 1024, a write of 1500..2100 goes under sectors 0, 1 and 2. As sinceSync is in order
            // of time, so is each list.
            for (std::int64_t s = down(a - viewAt, sector); s < b - viewAt; s += sector)
                writesOf[static_cast<std::size_t>(s / sector)].push_back(w);
        }
        Bytes view(static_cast<std::size_t>(viewEnd - viewAt));
        // A sample of the possible mixes, not all of them. The generator starts from the given
        // seed, so the same events and seed draw the same states again.
        for (int draw = 0; draw < drawsPerPoint; ++draw) {
            std::memcpy(view.data(), synced.data() + viewAt, view.size());
            for (std::size_t s = 0; s < writesOf.size(); ++s) {
                std::int64_t at = viewAt + static_cast<std::int64_t>(s) * sector;
                drawSector(random, events, writesOf[s], view, viewAt, at,
                           std::min(at + sector, viewEnd));
            }
            ++tally.powerStates;
            std::string failure = cutScriptIn(view, viewAt, lo, hi);
            if (!failure.empty())
                return "power cut after " + eventName(events, e) + ", synced at " + lastSync +
                       ", draw " + std::to_string(draw) + ": " + failure;
        }
    }

    // Reached only when no state on the way failed: the writes together must add up to the
    // reference book.
    if (current != reference_) {
        auto at = std::mismatch(current.begin(), current.end(), reference_.begin()).first;
        return "after every event byte " + std::to_string(at - current.begin()) +
               " is not what a run to its end leaves";
    }
    auto isWrite = [](const BookEvent& event) { return event.kind == Kind::Write; };
    auto removal = std::find_if(events.begin(), events.end(), [](const BookEvent& event) {
        return event.kind == Kind::RemoveCommandFile;
    });
    if (removal == events.end()) return "the command file is never removed";
    // base() of the reverse search is the place just after the last write, or the start if there
    // is none. A removal before the last write therefore makes lastWrite greater than removal.
    // Between the two a full Sync is required; a DataSync does not count here.
    auto lastWrite = std::find_if(events.rbegin(), events.rend(), isWrite).base();
    if (lastWrite > removal || std::none_of(lastWrite, removal, [](const BookEvent& event) {
            return event.kind == Kind::Sync;
        }))
        return "the command file is removed (event " + std::to_string(removal - events.begin()) +
               ") with no sync of the book after its last write";
    return "";
}

// Each layout comes twice, without a message and with one. The entries hold functions, so a book
// is built only when its test asks for it.
std::vector<CrashBook> crashBooks() {
    struct Edge {
        const char* name;
        std::size_t at;
    };
    struct Message {
        const char* name;
        Text text;
    };
    std::vector<CrashBook> books;
    for (const Message& m : {Message{"plain", ""}, Message{"stamped", "Script removed"}}) {
        auto add = [&](std::string name, std::function<Bytes()> make) {
            books.push_back({name + "_" + m.name, m.text, std::move(make)});
        };
        // A head at each offset around the edge, with a neighbour that
        // shares its batch of writes.
        for (Edge edge : {Edge{"page", 4096}, Edge{"sector", 512}})
            for (int d = -12; d <= 2; ++d)
                add(std::string(edge.name) + "_edge_" + (d < 0 ? "minus" : "plus") +
                        std::to_string(std::abs(d)),
                    [marker = edge.at + d] {
                        // taggedBook takes the start of a script, two bytes before its marker. For
                        // the page edge and d = -12 the marker is at 4084 and the start at 4082.
                        return taggedBook(16384, {{marker - 2, 700}, {marker + 1500 - 2, 300}});
                    });
        add("across_pieces", [] {
            // Three of the scripts cross multiples of 65536, the first with its marker only 5
            // bytes before one. The third runs from 186608 for 20000 bytes, across 196608; the
            // last lies clear of any such edge.
            return taggedBook(262144, {{65536 - 5 - 2, 400},
                                       {131072 - 300 - 2, 700},
                                       {196608 - 10000 - 2, 20000},
                                       {250000 - 2, 30}});
        });
        add("at_the_end", [] {
            // The second script's marker is at 11400 and its 600 bytes end exactly at the book's
            // last byte.
            return taggedBook(12000, {{3000 - 2, 100}, {12000 - 600 - 2, 600}});
        });
        // One book with many short scripts and one with a few long ones. The lambda copies its
        // plan, as this list is gone by the time the book is made.
        for (const auto& made : {std::pair{"dense", tools::BookPlan{2 << 20, 3000, 20, 200, 11}},
                                 std::pair{"long", tools::BookPlan{1 << 20, 16, 3000, 30000, 12}}})
            add(made.first, [plan = made.second] {
                TempDir dir;
                tools::writeBook(dir.file("book"), plan);
                return dir.read("book");
            });
    }
    return books;
}

void CrashBookTest::TearDownTestSuite() {
    // The suite can be null, in which case the tally is printed without a name.
    const ::testing::TestSuite* suite = ::testing::UnitTest::GetInstance()->current_test_suite();
    tally_.print(suite ? suite->name() : "");
}

void CrashBookTest::SetUp() {
    const CrashBook& book = GetParam();
    original = book.make();
    reference = patchBook(original, book.message);
    // A book with no script found would pass the checks on scripts without testing anything.
    ASSERT_FALSE(reference.finds.empty());
    dir.write("book.tbk", original);
    std::string command = "[Quillfader]\r\nOldName=a.tbk\r\nNewName=book.tbk\r\nTaggedObjs=" +
                          std::to_string(reference.finds.size()) + "\r\n";
    // A run without a message gets no Message line at all, to match the reference patched with an
    // empty one.
    if (!book.message.empty()) command += "Message=" + book.message + "\r\n";
    dir.write("!!!!!!!!.!!C", command);
}

std::string CrashBookTest::judged(const std::vector<BookEvent>& events) const {
    // The counts go into the tally that TearDownTestSuite prints, so they add up over the books of
    // the suite.
    return CrashJudge(original, reference, GetParam().message).judge(events, testSeed(), tally_);
}

}  // namespace quillfader::testing
