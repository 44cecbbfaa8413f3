// A whole run whose book cannot be written from one byte on: what it shows
// and what it leaves in the book are those of a run that wrote each piece of
// each script on its own, failing at that byte.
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

RunOutcome runWithWriteFault(const Bytes& book, const Text& message, std::uint64_t at,
                             std::optional<FsFault> fault) {
    testing::TempDir dir;
    testing::ScopedChdir into(dir.path());
    dir.write("book.tbk", book);
    std::string command = "[Quillfader]\r\nOldName=a\r\nNewName=book.tbk\r\nTaggedObjs=5\r\n";
    if (!message.empty()) command += "Message=" + message + "\r\n";
    dir.write(std::string(commandFileName), command);
    testing::FaultyFileSystem fs;
    fs.failWritesAt(at, fault);
    testing::FakeStreams streams;
    testing::FakeClock clock;
    runProcess({fs, streams, clock, [] { return std::unique_ptr<Terminal>(); }});
    return {testing::withAddressesMasked(streams.output), dir.read("book.tbk"),
            std::filesystem::exists(dir.path() / std::string(commandFileName))};
}

TEST(WriteFault, RunShowsAndLeavesWhatOneWritePerPieceWould) {
    const Bytes book = bookOfScripts();
    for (const Text& message : {Text(""), Text("Gone")}) {
        // Every edge of every write the literal run makes, and bytes inside.
        auto clean = testing::patchBook(book, message, testing::How::Literal);
        ASSERT_EQ(clean.shown, 5u);
        std::vector<std::uint64_t> bytes;
        for (const auto& write : clean.writes)
            for (std::uint64_t at : {write.offset, write.offset + 1, write.offset + write.size / 2,
                                     write.offset + write.size - 1})
                bytes.push_back(at);
        for (std::uint64_t at : bytes) {
            for (std::optional<FsFault> fault :
                 {std::optional<FsFault>(), std::optional(FsFault::DeviceIo)}) {
                testing::Faults faults;
                faults.writeAt = at;
                faults.writeFault = fault;
                auto walk = testing::patchBook(book, message, testing::How::Literal, faults);
                ASSERT_NE(walk.error, 0);
                std::string report = std::string(fault ? "Device I/O error" : "Disk full");
                RunOutcome run = runWithWriteFault(book, message, at, fault);
                std::string context = "<" + message + "> at " + std::to_string(at);
                EXPECT_EQ(run.output, "Shareware Quillfader - V1.3\r\nWorking.....\r\n" +
                                          progressLines(walk.shown, 5) +
                                          testing::maskedReport(report))
                    << context;
                EXPECT_TRUE(run.book == walk.book) << context;
                EXPECT_TRUE(run.commandFileKept) << context;
            }
        }
    }
}

}  // namespace
}  // namespace quillfader
