// The states a run cut short can leave the book in, judged against a run to
// its end. A kill keeps every write made before it and may cut the one under
// way at a page edge; a power cut keeps the book as of the last sync, and
// each 512-byte sector written since then may hold any of the values the
// writes gave it, in any mix. In every such state no script's text may stay
// with its tag gone: a script whose head (its length word and marker, or
// the stamp's first ten bytes) has changed has its text already blank.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "helpers/test_helpers.h"
#include "patcher/patch_run.h"
#include "runtime/text.h"

namespace quillfader::testing {

// What a run did to the book and its command file, in order.
struct BookEvent {
    enum class Kind { Write, DataSync, Sync, RemoveCommandFile };
    Kind kind = Kind::Write;
    std::uint64_t offset = 0;  // a write's
    Bytes bytes{};             // a write's
};

// The states judged so far, for the summary.
struct CrashTally {
    std::size_t books = 0;
    std::size_t killStates = 0;
    std::size_t powerStates = 0;
    void print(const char* what) const;
};

class CrashJudge {
  public:
    static constexpr std::int64_t page = 4096;
    static constexpr std::int64_t sector = 512;
    // The power-cut states drawn at each point of the events.
    static constexpr int drawsPerPoint = 64;

    // `reference` is a run to its end over `original`, with this message.
    CrashJudge(Bytes original, const PatchResult& reference, const Text& message);

    // The first state the events can leave that breaks a rule, described;
    // empty when there is none. Every state judged is counted in `tally`.
    std::string judge(const std::vector<BookEvent>& events, std::uint64_t seed,
                      CrashTally& tally) const;
    // The first rule the book breaks as it stands, as judge() tells it.
    std::string failureIn(const Bytes& book) const;
    // Whether the script's head is neither as it was nor as it ends: cut by
    // a write that stopped inside it.
    bool headCut(const Bytes& book, std::size_t script) const;

    struct Script {
        std::int64_t marker, start, headEnd, end;
    };
    const std::vector<Script>& scripts() const { return scripts_; }

  private:
    // The first script from `from` to `to` whose text stays with its tag
    // gone, in `view`, the book's bytes from `viewAt`.
    std::string cutScriptIn(std::span<const std::uint8_t> view, std::int64_t viewAt,
                            std::int64_t from, std::int64_t to) const;
    // The first byte from `from` to `to` outside every script that is not
    // the book's own.
    std::string changedOutside(std::span<const std::uint8_t> view, std::int64_t viewAt,
                               std::int64_t from, std::int64_t to) const;
    // The scripts that reach into the range, as an index range.
    std::pair<std::size_t, std::size_t> scriptsIn(std::int64_t from, std::int64_t to) const;

    Bytes original_;
    Bytes reference_;
    std::vector<Script> scripts_;
};

// A book for the crash tests, made whole by `make`, and the message its
// command file gives.
struct CrashBook {
    std::string name;  // the test's row name
    Text message;
    std::function<Bytes()> make;
    friend void PrintTo(const CrashBook& b, std::ostream* os) { *os << b.name; }
};

// Heads at every offset around a page edge and a sector edge, scripts
// across the scan's pieces, a dense book and a script that ends the book;
// each without a message and stamped.
std::vector<CrashBook> crashBooks();

// A test of one of crashBooks(): a folder that holds the book as
// book.tbk with the command file beside it. The states judged by the
// suite's tests are printed at its end.
class CrashBookTest : public ::testing::TestWithParam<CrashBook> {
  public:
    static void TearDownTestSuite();

  protected:
    void SetUp() override;
    // What judge() says of the events, with the test's seed.
    std::string judged(const std::vector<BookEvent>& events) const;

    Bytes original;
    PatchResult reference;
    TempDir dir;

  private:
    static inline CrashTally tally_;
};

}  // namespace quillfader::testing
