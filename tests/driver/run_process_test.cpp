// The run and the process around it, with the file system's faults injected.
#include "driver/run_process.h"

#include <gtest/gtest.h>

#include "command/command_file.h"
#include "console/fake_terminal.h"
#include "helpers/failure_report.h"
#include "helpers/tagged_book.h"
#include "platform/fake_clock.h"
#include "platform/fake_signals.h"
#include "platform/fake_streams.h"
#include "platform/faulty_file_system.h"

namespace quillfader {
namespace {

using testing::maskedReport;

class ProcessTest : public ::testing::Test {
  protected:
    testing::TempDir dir;
    testing::ScopedChdir into{dir.path()};
    testing::FaultyFileSystem fs;
    testing::FakeStreams streams;
    testing::FakeClock clock;

    void SetUp() override {
        dir.write("book.tbk", testing::taggedBook(100, {{40, 12}}));
        dir.write(std::string(commandFileName),
                  "[Quillfader]\r\nOldName=a\r\nNewName=book.tbk\r\nTaggedObjs=1\r\n");
    }
    std::string run() {
        runProcess({fs, streams, clock, [] { return std::unique_ptr<Terminal>(); }});
        return testing::withAddressesMasked(streams.output);
    }
    const std::string screens = "Shareware Quillfader - V1.3\r\nWorking.....\r\n 1  /  1\r\n";
};

// The first sync is the data's, before the heads; the second the book's,
// after them. Either failing keeps the command file.
TEST_F(ProcessTest, FailedFlushKeepsTheCommandFile) {
    const std::pair<FsFault, const char*> faults[] = {{FsFault::DeviceIo, "Device I/O error"},
                                                      {FsFault::Other, "Path/File access error"}};
    const testing::Bytes book = dir.read("book.tbk");
    testing::Bytes patched = book;
    std::fill(patched.begin() + 40, patched.begin() + 54, 0);
    for (auto [fault, text] : faults) {
        for (int failing : {1, 2}) {
            SetUp();
            streams.output.clear();
            int syncs = 0;
            fs.onSync = [&, fault = fault] {
                if (++syncs == failing) throw FsFailure{fault};
            };
            EXPECT_EQ(run(), screens + maskedReport(text)) << failing;
            EXPECT_TRUE(std::filesystem::exists(dir.path() / std::string(commandFileName)));
            testing::Bytes texts = patched;
            std::copy(book.begin() + 40, book.begin() + 52, texts.begin() + 40);
            EXPECT_EQ(dir.read("book.tbk"), failing == 1 ? texts : patched) << failing;
        }
    }
}

// A book cut short after the last read, here at the book's sync, is not the
// book the run patched: the command file stays.
TEST_F(ProcessTest, ABookCutAfterItsLastReadKeepsTheCommandFile) {
    int syncs = 0;
    fs.onSync = [&] {
        if (++syncs == 2) std::filesystem::resize_file(dir.path() / "book.tbk", 90);
    };
    EXPECT_EQ(run(), screens + maskedReport("Path/File access error"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / std::string(commandFileName)));
}

// An allocation that fails anywhere in the run ends it as error 7, through
// the failure report, with the terminal given back; any other exception of
// the library as error 51.
TEST_F(ProcessTest, MemoryThatRunsOutIsReported) {
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[] { throw std::bad_alloc(); }, "Out of memory"},
        {[] { throw std::length_error("too long"); }, "Out of memory"},
        {[] { throw std::out_of_range("out"); }, "Internal error"},
    };
    for (const auto& [failure, text] : cases) {
        SCOPED_TRACE(text);
        SetUp();
        streams.output.clear();
        testing::FakeTerminal terminal;
        fs.onSync = failure;
        runProcess({fs, streams, clock,
                    [&] { return std::make_unique<testing::BorrowedTerminal>(terminal); }});
        EXPECT_EQ(testing::withAddressesMasked(streams.output), screens + maskedReport(text));
        EXPECT_TRUE(terminal.restored);
        EXPECT_FALSE(terminal.breakCheckingOff);
        EXPECT_TRUE(std::filesystem::exists(dir.path() / std::string(commandFileName)));
    }
}

TEST_F(ProcessTest, EveryChannelThatCannotBeClosedIsReportedOnce) {
    fs.failSync(FsFault::DeviceIo);               // leaves both channels of the book open
    fs.failCloses(FsFault::SharingViolation, 1);  // the command file closes as usual
    EXPECT_EQ(run(), screens + maskedReport("Device I/O error") +
                         maskedReport("Permission denied") + maskedReport("Permission denied"));
}

// A bad header's error screen is shown with the command file still open,
// and under the error trap: the close that fails after it is caught there,
// and the trap's one message follows.
TEST_F(ProcessTest, TheErrorScreenComesBeforeTheCloseUnderTheTrap) {
    dir.write(std::string(commandFileName), "[quillfader]\r\nOldName=a\r\nNewName=book.tbk\r\n");
    fs.failCloses(FsFault::SharingViolation);
    streams.input = {'x', 'y'};  // a key for each screen
    const std::string out = run();
    const auto badHeader = out.find("Invalid Quillfader Command File.");
    const auto notLaunched = out.find("This program was not launched from ToolBook.");
    ASSERT_NE(badHeader, std::string::npos) << out;
    ASSERT_NE(notLaunched, std::string::npos) << out;
    EXPECT_LT(badHeader, notLaunched) << out;
}

TEST_F(ProcessTest, ABookSwappedBetweenItsTwoOpensIsNeitherReadNorWritten) {
    testing::Bytes book = dir.read("book.tbk");
    testing::Bytes other(100, 'o');
    dir.write("other.tbk", other);
    // Opens: the command file, the book for reading, the book for writing.
    fs.swapAtOpen(3, dir.file("other.tbk"));
    EXPECT_EQ(run(), "Shareware Quillfader - V1.3\r\nWorking.....\r\n" +
                         maskedReport("Path/File access error"));
    EXPECT_EQ(dir.read("book.tbk"), book);
    EXPECT_EQ(dir.read("other.tbk"), other);
    EXPECT_EQ(fs.writes, 0);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / std::string(commandFileName)));
}

TEST_F(ProcessTest, TheTerminalIsRestoredAndBreakCheckingComesBack) {
    testing::FakeTerminal terminal;
    streams.outputTerminal = streams.inputTerminal = true;
    runProcess({fs, streams, clock,
                [&] { return std::make_unique<testing::BorrowedTerminal>(terminal); }});
    EXPECT_EQ(terminal.breakCheckingSwitches, 1);
    EXPECT_FALSE(terminal.breakCheckingOff);
    EXPECT_TRUE(terminal.restored);
    EXPECT_TRUE(streams.output.empty());  // everything went to the screen
    ASSERT_EQ(terminal.shown.size(), 25u * 80u);
    EXPECT_EQ(terminal.shown[11 * 80 + 13].code, '1');
}

// The signal ends the run only where every script is whole, untouched or
// still tagged with its text blanked, and the terminal is given back first.
class SignalTest : public ProcessTest {
  protected:
    testing::FakeSignals signals;
    testing::FakeTerminal terminal;

    // Ends by the fake's signal; the number it ended by.
    int runToSignal() {
        streams.outputTerminal = streams.inputTerminal = true;
        try {
            runProcess({fs, streams, clock,
                        [&] { return std::make_unique<testing::BorrowedTerminal>(terminal); },
                        &signals});
        } catch (const testing::EndedBySignal& ended) {
            return ended.signal;
        }
        return 0;
    }
};

TEST_F(SignalTest, ASignalTakesEffectOnceTheTextsInTheBookAreBlanked) {
    // Stamped scripts, the first two near enough to share a batch of writes;
    // the third lies in a later piece of the book. The run ends before its
    // heads go out: the first two keep their markers over blanked texts.
    testing::Bytes book = testing::taggedBook(200000, {{98, 500}, {1000, 500}, {150000, 500}});
    dir.write("book.tbk", book);
    dir.write(std::string(commandFileName),
              "[Quillfader]\r\nOldName=a\r\nNewName=book.tbk\r\nTaggedObjs=3\r\n"
              "Message=Gone\r\n");
    signals.arriving = [&] { return fs.writes >= 1 ? 15 : 0; };  // after the first zeros
    EXPECT_EQ(runToSignal(), 15);
    using testing::Bytes;
    Bytes expected = book;
    for (long at : {100, 1002})
        std::fill(expected.begin() + at + 10, expected.begin() + at + 500, 0);
    EXPECT_EQ(dir.read("book.tbk"), expected);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / std::string(commandFileName)));
    EXPECT_TRUE(terminal.restored);
    EXPECT_FALSE(terminal.breakCheckingOff);
}

TEST_F(SignalTest, ASignalEndsTheKeyWait) {
    dir.write(std::string(commandFileName),
              "[Quillfader]\r\nOldName=a\r\nNewName=book.tbk\r\nTaggedObjs=2\r\n");
    signals.arriving = [&] { return terminal.waits > 0 ? 1 : 0; };
    EXPECT_EQ(runToSignal(), 1);
    EXPECT_EQ(terminal.waits, 1);
    EXPECT_TRUE(terminal.restored);
    EXPECT_FALSE(terminal.breakCheckingOff);
}

// Handlers that could not be set up stop the run before it starts, with the
// cause's text alone: no screen, the book and the command file untouched.
TEST_F(SignalTest, AFailedSetUpOfTheHandlersIsToldAndNothingStarts) {
    struct Case {
        SignalSetUp failure;
        bool whenTheTerminalOpens;  // the terminal's own handlers were refused
        std::string text;
    };
    const Case cases[] = {{SignalSetUp::NoDescriptor, false, "Too many files"},
                          {SignalSetUp::Refused, false, "Illegal function call"},
                          {SignalSetUp::Refused, true, "Illegal function call"}};
    const testing::Bytes book = dir.read("book.tbk");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + (c.whenTheTerminalOpens ? ", at the terminal" : ""));
        streams.output.clear();
        signals.setUpResult = c.whenTheTerminalOpens ? SignalSetUp::Done : c.failure;
        bool opened = false;
        runProcess({fs, streams, clock,
                    [&]() -> std::unique_ptr<Terminal> {
                        opened = true;
                        if (!c.whenTheTerminalOpens)
                            return std::make_unique<testing::BorrowedTerminal>(terminal);
                        signals.setUpResult = c.failure;  // as the system's opener does
                        return nullptr;
                    },
                    &signals});
        EXPECT_EQ(streams.output, "\r\n" + c.text + "\r\n");
        EXPECT_EQ(opened, c.whenTheTerminalOpens);
        EXPECT_EQ(dir.read("book.tbk"), book);
        EXPECT_TRUE(std::filesystem::exists(dir.path() / std::string(commandFileName)));
    }
}

TEST(FailureReport, Form) {
    RunError error(63);
    std::string report = failureReport(error);
    EXPECT_EQ(testing::withAddressesMasked(report), testing::maskedReport("Bad record number"));
    EXPECT_NE(failureReport(RunError(63)), report);  // another place, another address
}

}  // namespace
}  // namespace quillfader
