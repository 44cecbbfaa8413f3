// The run and the process around it, with the file system's faults injected.
#include "driver/run_process.h"

#include <gtest/gtest.h>

#include <regex>

#include "command/command_file.h"
#include "helpers/test_helpers.h"
#include "patcher/tag_marker.h"
#include "platform/fake_terminal.h"
#include "platform/faulty_file_system.h"

namespace quillfader {
namespace {

class ProcessTest : public ::testing::Test {
  protected:
    testing::TempDir dir;
    testing::ScopedChdir into{dir.path()};
    testing::FaultyFileSystem fs;
    testing::FakeStreams streams;

    void SetUp() override {
        Bytes book(100, 'b');
        Text marker = tagMarker();
        book[40] = 12;
        std::copy(marker.begin(), marker.end(), book.begin() + 42);
        dir.write("book.tbk", book);
        dir.write(std::string(commandFileName),
                  "[Quillfader]\r\nOldName=a\r\nNewName=book.tbk\r\nTaggedObjs=1\r\n");
    }
    using Bytes = testing::Bytes;

    std::string run() {
        runProcess({fs, streams, [] { return std::unique_ptr<Terminal>(); }});
        return std::regex_replace(streams.output, std::regex("[0-9A-F]{4}:[0-9A-F]{4}"), "X:X");
    }
    static std::string report(const std::string& text) {
        return "\r\n" + text + " in line No line number in module QUILLF13 at address X:X\r\n";
    }
    const std::string screens = "Shareware Quillfader - V1.3\r\nWorking.....\r\n 1  /  1\r\n";
};

TEST_F(ProcessTest, FailedFlushKeepsTheCommandFile) {
    const std::pair<FsFault, const char*> faults[] = {{FsFault::DeviceIo, "Device I/O error"},
                                                      {FsFault::Other, "Path/File access error"}};
    for (auto [fault, text] : faults) {
        SetUp();
        streams.output.clear();
        fs.failSync(fault);
        EXPECT_EQ(run(), screens + report(text));
        EXPECT_TRUE(std::filesystem::exists(dir.path() / std::string(commandFileName)));
    }
}

TEST_F(ProcessTest, EveryChannelThatCannotBeClosedIsReportedOnce) {
    fs.failSync(FsFault::DeviceIo);               // leaves both channels of the book open
    fs.failCloses(FsFault::SharingViolation, 1);  // the command file closes as usual
    EXPECT_EQ(run(), screens + report("Device I/O error") + report("Permission denied") +
                         report("Permission denied"));
}

TEST_F(ProcessTest, TheTerminalIsRestoredAndBreakCheckingComesBack) {
    testing::FakeTerminal terminal;
    streams.outputTerminal = streams.inputTerminal = true;
    runProcess(
        {fs, streams, [&] { return std::make_unique<testing::BorrowedTerminal>(terminal); }});
    EXPECT_EQ(terminal.breakCheckingSwitches, 1);
    EXPECT_FALSE(terminal.breakCheckingOff);
    EXPECT_TRUE(terminal.restored);
    EXPECT_TRUE(streams.output.empty());  // everything went to the screen
    EXPECT_EQ(terminal.shown[11 * 80 + 13].code, '1');
}

TEST(FailureReport, Form) {
    RunError error(63);
    std::string report = failureReport(error);
    EXPECT_TRUE(std::regex_match(
        report, std::regex("\r\nBad record number in line No line number in module QUILLF13 at "
                           "address [0-9A-F]{4}:[0-9A-F]{4}\r\n")))
        << report;
    EXPECT_NE(failureReport(RunError(63)), report);  // another place, another address
}

}  // namespace
}  // namespace quillfader
