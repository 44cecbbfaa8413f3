// A whole run whose book cannot be written at one byte: what it shows and
// what it leaves in the book, against a run without the fault.
#include <gtest/gtest.h>

#include "command/command_file.h"
#include "driver/run_process.h"
#include "helpers/failure_report.h"
#include "patcher/patch_run.h"
#include "platform/fake_clock.h"
#include "platform/fake_streams.h"

namespace quillfader {
namespace {

using testing::Bytes;

// Scripts close together, one far off, and one longer than a piece of 10000.
Bytes bookOfScripts() {
    Bytes book(40000, 'b');
    for (std::size_t m : {100u, 180u, 400u}) testing::placeScript(book, m - 2, 50);
    testing::placeScript(book, 9000 - 2, 12000);
    testing::placeScript(book, 30000 - 2, 30);
    return book;
}

std::string progressLines(std::size_t shown, std::size_t of) {
    std::string lines;
    for (std::size_t i = 1; i <= shown; ++i) {
        lines += ' ';
        lines += std::to_string(i);
        lines += "  /  ";
        lines += std::to_string(of);
        lines += "\r\n";
    }
    return lines;
}

struct RunOutcome {
    std::string output;
    Bytes book;
    bool commandFileKept;
};

RunOutcome runWithWriteFault(const Bytes& book, const Text& message,
                             std::optional<std::uint64_t> at, std::optional<FsFault> fault) {
    testing::TempDir dir;
    testing::ScopedChdir into(dir.path());
    dir.write("book.tbk", book);
    std::string command = "[Quillfader]\r\nOldName=a\r\nNewName=book.tbk\r\nTaggedObjs=5\r\n";
    if (!message.empty()) command += "Message=" + message + "\r\n";
    dir.write(std::string(commandFileName), command);
    testing::FaultyFileSystem fs;
    if (at) fs.failWritesAt(*at, fault);
    testing::FakeStreams streams;
    testing::FakeClock clock;
    runProcess({fs, streams, clock, [] { return std::unique_ptr<Terminal>(); }});
    return {testing::withAddressesMasked(streams.output), dir.read("book.tbk"),
            std::filesystem::exists(dir.path() / std::string(commandFileName))};
}

std::vector<testing::ScriptRegion> regionsOf(const testing::PatchResult& clean,
                                             const Text& message) {
    std::vector<testing::ScriptRegion> regions;
    for (const auto& find : clean.finds) regions.push_back(testing::regionOf(find, message));
    return regions;
}

// The run fails with the fault's error and keeps the command file; every
// byte of the book is its own or the patched one's, every script is still
// tagged, whatever its text holds, and the progress line counts the scripts
// whose texts are blanked. A run again finishes the book.
TEST(WriteFault, EveryScriptStillTaggedAndFinishedByARunAgain) {
    const Bytes book = bookOfScripts();
    for (const Text& message : {Text(""), Text("Gone")}) {
        auto clean = testing::patchBook(book, message, testing::How::Literal);
        ASSERT_EQ(clean.shown, 5u);
        const std::vector<testing::ScriptRegion> regions = regionsOf(clean, message);
        // Every edge of every write of a run in pieces of 10000, bytes
        // inside, and the page boundaries the long script spans.
        std::vector<std::uint64_t> bytes{12288, 16384, 20480};
        for (const auto& write : clean.writes)
            for (std::uint64_t at : {write.offset, write.offset + 1, write.offset + write.size / 2,
                                     write.offset + write.size - 1})
                bytes.push_back(at);
        for (std::uint64_t at : bytes) {
            for (std::optional<FsFault> fault :
                 {std::optional<FsFault>(), std::optional(FsFault::DeviceIo)}) {
                std::string report = std::string(fault ? "Device I/O error" : "Disk full");
                RunOutcome run = runWithWriteFault(book, message, at, fault);
                std::string context = "<" + message + "> at " + std::to_string(at);
                std::size_t blanked = 0, tagged = 0;
                for (const testing::ScriptRegion& r : regions) {
                    blanked += std::equal(run.book.begin() + r.headEnd, run.book.begin() + r.end,
                                          clean.book.begin() + r.headEnd);
                    tagged += std::equal(run.book.begin() + r.start, run.book.begin() + r.headEnd,
                                         book.begin() + r.start);
                }
                EXPECT_EQ(run.output, "Shareware Quillfader - V1.3\r\nWorking.....\r\n" +
                                          progressLines(blanked, 5) + testing::maskedReport(report))
                    << context;
                EXPECT_TRUE(run.commandFileKept) << context;
                EXPECT_EQ(tagged, regions.size()) << context;
                ASSERT_EQ(run.book.size(), book.size()) << context;
                for (std::size_t i = 0; i < book.size(); ++i)
                    ASSERT_TRUE(run.book[i] == book[i] || run.book[i] == clean.book[i])
                        << context << ": byte " << i;
                RunOutcome again = runWithWriteFault(run.book, message, {}, {});
                EXPECT_TRUE(again.book == clean.book) << context;
                EXPECT_FALSE(again.commandFileKept) << context;
            }
        }
    }
}

}  // namespace
}  // namespace quillfader
