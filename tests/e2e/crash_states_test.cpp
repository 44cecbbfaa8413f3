// The built program run to its end under a recorder of its calls on the
// book and the command file (book_event_log.c), then every state a kill or
// a power cut could have left judged: no script's text stays with its tag
// gone, no byte outside the scripts changes, and the book is synced before
// the command file goes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "helpers/crash_states.h"
#include "helpers/started_program.h"
#include "tools/book_maker.h"

namespace quillfader {
namespace {

using testing::BookEvent;
using testing::Bytes;

const std::string commandName = "!!!!!!!!.!!C";

std::vector<BookEvent> readEventLog(const Bytes& log) {
    std::vector<BookEvent> events;
    for (std::size_t at = 0; at < log.size();) {
        std::int64_t record[3];
        if (log.size() - at < sizeof record) throw std::runtime_error("a cut record in the log");
        std::memcpy(record, log.data() + at, sizeof record);
        at += sizeof record;
        BookEvent event{static_cast<BookEvent::Kind>(record[0] - 1),
                        static_cast<std::uint64_t>(record[1])};
        if (event.kind == BookEvent::Kind::Write) {
            auto size = static_cast<std::size_t>(record[2]);
            if (log.size() - at < size) throw std::runtime_error("a cut write in the log");
            event.bytes.assign(log.begin() + static_cast<std::ptrdiff_t>(at),
                               log.begin() + static_cast<std::ptrdiff_t>(at + size));
            at += size;
        }
        events.push_back(std::move(event));
    }
    return events;
}

// Runs the built program in the folder on book.tbk under the recorder, to
// its end; its calls on the book and the command file, in order.
std::vector<BookEvent> recordedRun(const testing::TempDir& dir) {
    const std::filesystem::path folder = std::filesystem::canonical(dir.path());
    // The recorder comes in front of the sanitizers' runtime.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions = "ASAN_OPTIONS=" + std::string(asan ? asan : "") +
                                    (asan && *asan ? ":" : "") + "verify_asan_link_order=0";
    std::filesystem::remove(folder / "events");
    testing::StartedProgram child(
        {"/usr/bin/env", "LD_PRELOAD=" BOOK_EVENT_LOG_PATH, asanOptions,
         "QUILLFADER_EVENT_LOG=" + (folder / "events").string(),
         "QUILLFADER_EVENT_LOG_BOOK=" + (folder / "book.tbk").string(),
         "QUILLFADER_EVENT_LOG_COMMAND=" + (folder / commandName).string(), QUILLFADER_PATH},
        {.folder = folder});
    testing::ChildEnd end = child.waitFor(std::chrono::seconds(60));
    EXPECT_FALSE(end.killed);
    EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) << end.status;
    EXPECT_FALSE(std::filesystem::exists(folder / commandName));
    return readEventLog(dir.read("events"));
}

using ProgramCutShort = testing::CrashBookTest;

TEST_P(ProgramCutShort, NoScriptTextStaysWithItsTagGone) {
    const std::vector<BookEvent> events = recordedRun(dir);
    ASSERT_EQ(dir.read("book.tbk"), reference.book);
    EXPECT_EQ(judged(events), "");
}

// A typical book's heads go out in one round, after one sync of the data.
// A kill before that sync has returned leaves every script tagged, so a run
// again ends as a run that was never cut: no error screen, and the book an
// uninterrupted run leaves.
TEST(ProgramCutBeforeTheHeads, ARunAgainEndsAsAWholeRun) {
    constexpr int scripts = 400;
    testing::TempDir dir;
    const std::filesystem::path folder = std::filesystem::canonical(dir.path());
    tools::writeBook((folder / "original").string(), {4 << 20, scripts, 100, 4000, 47});
    const Bytes original = dir.read("original");
    const tools::CommandPlan command{"a.tbk", "book.tbk", scripts, ""};
    tools::writeCommandFile(dir.file(commandName), command);
    dir.write("book.tbk", original);
    const std::vector<BookEvent> events = recordedRun(dir);
    const Bytes whole = dir.read("book.tbk");
    auto sync = std::find_if(events.begin(), events.end(), [](const BookEvent& e) {
        return e.kind == BookEvent::Kind::DataSync;
    });
    ASSERT_NE(sync, events.end());
    ASSERT_EQ(std::count_if(sync, events.end(),
                            [](const BookEvent& e) { return e.kind == BookEvent::Kind::DataSync; }),
              1)
        << "the heads went out in more than one round";

    std::string lines = "Shareware Quillfader - V1.3\r\nWorking.....\r\n";
    for (int k = 1; k <= scripts; ++k)
        lines += " " + std::to_string(k) + "  /  " + std::to_string(scripts) + "\r\n";
    const auto writes = static_cast<std::size_t>(sync - events.begin());
    // Cut inside the first write, halfway through the writes, and at the sync.
    for (std::size_t upTo : {std::size_t{0}, writes / 2, writes}) {
        Bytes book = original;
        for (std::size_t i = 0; i < upTo; ++i) {
            const BookEvent& w = events[i];
            if (book.size() < w.offset + w.bytes.size()) book.resize(w.offset + w.bytes.size());
            std::copy(w.bytes.begin(), w.bytes.end(),
                      book.begin() + static_cast<std::ptrdiff_t>(w.offset));
        }
        if (upTo < writes) {  // the next write cut at its first page edge
            const BookEvent& w = events[upTo];
            std::size_t kept = std::min(w.bytes.size(), 4096 - w.offset % 4096);
            std::copy(w.bytes.begin(), w.bytes.begin() + static_cast<std::ptrdiff_t>(kept),
                      book.begin() + static_cast<std::ptrdiff_t>(w.offset));
        }
        const std::string context =
            "cut after " + std::to_string(upTo) + " of " + std::to_string(writes) + " writes";
        ASSERT_NE(book, whole) << context;
        dir.write("book.tbk", book);
        tools::writeCommandFile(dir.file(commandName), command);
        testing::StartedProgram again({QUILLFADER_PATH}, {.folder = folder, .output = ".stdout"});
        testing::ChildEnd end = again.waitFor(std::chrono::seconds(60));
        ASSERT_FALSE(end.killed) << context;
        EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) << context;
        Bytes out = dir.read(".stdout");
        EXPECT_EQ(std::string(out.begin(), out.end()), lines) << context;
        EXPECT_TRUE(dir.read("book.tbk") == whole) << context;
        EXPECT_FALSE(std::filesystem::exists(folder / commandName)) << context;
    }
}

INSTANTIATE_TEST_SUITE_P(Books, ProgramCutShort, ::testing::ValuesIn(testing::crashBooks()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quillfader
