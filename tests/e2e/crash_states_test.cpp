// The built program run to its end under a recorder of its calls on the
// book and the command file (book_event_log.c), then every state a kill or
// a power cut could have left judged: no script's text stays with its tag
// gone, no byte outside the scripts changes, and the book is synced before
// the command file goes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "helpers/crash_states.h"
#include "helpers/started_program.h"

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

using ProgramCutShort = testing::CrashBookTest;

TEST_P(ProgramCutShort, NoScriptTextStaysWithItsTagGone) {
    const std::filesystem::path folder = std::filesystem::canonical(dir.path());
    // The recorder comes in front of the sanitizers' runtime.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions = "ASAN_OPTIONS=" + std::string(asan ? asan : "") +
                                    (asan && *asan ? ":" : "") + "verify_asan_link_order=0";
    testing::StartedProgram child(
        {"/usr/bin/env", "LD_PRELOAD=" BOOK_EVENT_LOG_PATH, asanOptions,
         "QUILLFADER_EVENT_LOG=" + (folder / "events").string(),
         "QUILLFADER_EVENT_LOG_BOOK=" + (folder / "book.tbk").string(),
         "QUILLFADER_EVENT_LOG_COMMAND=" + (folder / commandName).string(), QUILLFADER_PATH},
        {.folder = folder});
    testing::ChildEnd end = child.waitFor(std::chrono::seconds(60));
    ASSERT_FALSE(end.killed);
    ASSERT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) << end.status;
    ASSERT_FALSE(std::filesystem::exists(folder / commandName));
    ASSERT_EQ(dir.read("book.tbk"), reference.book);
    EXPECT_EQ(judged(readEventLog(dir.read("events"))), "");
}

INSTANTIATE_TEST_SUITE_P(Books, ProgramCutShort, ::testing::ValuesIn(testing::crashBooks()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quillfader
