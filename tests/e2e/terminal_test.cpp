// The program on a real terminal: tmux at 80x25.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "helpers/tagged_book.h"
#include "tmux_session.h"

namespace quillfader {
namespace {

using testing::Bytes;
using testing::TmuxSession;

class TerminalRun : public ::testing::Test {
  protected:
    testing::TempDir dir;

    void SetUp() override {
        if (!testing::haveTmux()) GTEST_SKIP() << "SKIPPED: tmux is not installed";
    }

    void writeCommandFile(const std::string& newName, int tagged) {
        dir.write("!!!!!!!!.!!C", "[Quillfader]\r\nOldName=source.tbk\r\nNewName=" + newName +
                                      "\r\nTaggedObjs=" + std::to_string(tagged) + "\r\n");
    }
    void writeBook(const std::string& name, int scripts) {
        std::vector<testing::ScriptAt> at;
        for (std::size_t s = 0; s < static_cast<std::size_t>(scripts); ++s)
            at.push_back({30 + 40 * s, 20});
        dir.write(name, testing::taggedBook(at.size() * 40 + 40, at));
    }
    // The program in the session, with the terminal's mode taken before and
    // after, and its exit status left in a file; each file appears whole.
    std::string command(const std::string& before = "") {
        std::string d = testing::shellQuote(dir.path().string());
        return "cd " + d + " && stty -a > stty.before; " + before +
               "LANG=C.UTF-8 " QUILLFADER_PATH
               "; echo $? > rc.new; mv rc.new rc; "
               "stty -a > stty.new; mv stty.new stty.after; sleep 600";
    }
    bool exists(const std::string& name) { return std::filesystem::exists(dir.path() / name); }
    bool ended(TmuxSession& tmux) {
        return tmux.waitFor([&] { return exists("rc"); });
    }
    // The shell has begun the command line: what is typed now comes before
    // the program, or while it runs.
    bool started(TmuxSession& tmux) {
        return tmux.waitFor([&] { return exists("stty.before"); });
    }
    std::string file(const std::string& name) {
        Bytes bytes = dir.read(name);
        return std::string(bytes.begin(), bytes.end());
    }
    void expectRestored(TmuxSession& tmux) {
        ASSERT_TRUE(tmux.waitFor([&] { return exists("stty.after"); }));
        EXPECT_EQ(file("stty.after"), file("stty.before"));
        EXPECT_EQ(file("rc"), "0\n");
        EXPECT_EQ(tmux.format("#{cursor_flag}"), "1");  // the cursor shows again
    }
};

TEST_F(TerminalRun, TitleProgressAndASilentEnd) {
    writeCommandFile("book.tbk", 2);
    writeBook("book.tbk", 2);
    TmuxSession tmux(command());
    ASSERT_TRUE(ended(tmux));
    auto rows = tmux.rows();
    EXPECT_EQ(rows[2], std::string(26, ' ') + "Shareware Quillfader - V1.3");
    EXPECT_EQ(rows[11], "Working..... 2  /  2");
    EXPECT_EQ(tmux.format("#{cursor_y},#{cursor_x}"), "12,0");  // row 13, column 1
    auto styled = tmux.rows(true);
    EXPECT_NE(styled[11].find("\x1b[5m"), std::string::npos) << styled[11];  // blinking
    expectRestored(tmux);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "!!!!!!!!.!!C"));
}

TEST_F(TerminalRun, ErrorScreenWaitsForAKey) {
    const std::pair<const char*, const char*> keys[] = {
        {"F1", "F1"}, {"Esc", "Escape"}, {"Ctrl+C", "C-c"}};
    for (auto [what, key] : keys) {
        // What the last round left would pass for this round's end.
        for (const char* left : {"rc", "stty.before", "stty.after"})
            std::filesystem::remove(dir.path() / left);
        writeCommandFile("book.tbk", 3);
        writeBook("book.tbk", 2);
        TmuxSession tmux(command());
        ASSERT_TRUE(tmux.waitForText(23, "Press any key to EXIT.")) << what;
        auto rows = tmux.rows();
        EXPECT_EQ(rows[11], "ERROR:") << what;
        EXPECT_EQ(rows[12], "Book 'book.tbk' may be corrupt.");
        EXPECT_EQ(rows[13], "The Toolbook pass tagged 3 scripts, but this pass modified 2 tags.");
        EXPECT_EQ(rows[22], std::string(28, ' ') + "Press any key to EXIT.");
        auto styled = tmux.rows(true);
        EXPECT_NE(styled[11].find("\x1b[5m"), std::string::npos) << styled[11];
        EXPECT_NE(styled[11].find("91m"), std::string::npos) << styled[11];  // light red
        EXPECT_TRUE(tmux.holdsFor([&] { return !exists("rc"); }, std::chrono::milliseconds(300)))
            << what << ": did not wait";
        tmux.sendKeys(key);
        ASSERT_TRUE(ended(tmux)) << what;
        EXPECT_EQ(tmux.format("#{cursor_y},#{cursor_x}"), "23,0") << what;  // row 24
        expectRestored(tmux);
    }
}

TEST_F(TerminalRun, TerminationBySignalPutsTheTerminalBack) {
    writeCommandFile("book.tbk", 3);
    writeBook("book.tbk", 2);
    TmuxSession tmux(command());
    ASSERT_TRUE(tmux.waitForText(23, "Press any key to EXIT."));
    EXPECT_EQ(tmux.format("#{cursor_flag}"), "0");  // hidden while the program runs
    std::string shell = tmux.format("#{pane_pid}");
    ASSERT_EQ(std::system(("pkill -TERM -P " + shell + " quillfader").c_str()), 0);
    ASSERT_TRUE(tmux.waitFor([&] { return exists("stty.after"); }));
    EXPECT_EQ(file("rc"), "143\n");  // ended by the signal
    EXPECT_EQ(file("stty.after"), file("stty.before"));
    EXPECT_EQ(tmux.format("#{cursor_flag}"), "1");
}

TEST_F(TerminalRun, KeyTypedDuringTheRunEndsTheWaitAtOnce) {
    writeCommandFile("book.tbk", 3);
    writeBook("book.tbk", 2);
    TmuxSession tmux(command("sleep 1; "));
    ASSERT_TRUE(started(tmux));
    tmux.sendKeys("x");
    ASSERT_TRUE(ended(tmux));
    EXPECT_EQ(tmux.rows()[22], std::string(28, ' ') + "Press any key to EXIT.");
    expectRestored(tmux);
}

TEST_F(TerminalRun, CodePageGlyphsAndNoRawControlBytes) {
    std::string name =
        "a\x7F\x9B"
        "b.tbk";  // DEL, and the 8-bit CSI
    writeCommandFile(name, 3);
    writeBook(name, 2);
    TmuxSession tmux(command());
    ASSERT_TRUE(tmux.waitForText(23, "Press any key to EXIT."));
    EXPECT_EQ(tmux.rows()[12], "Book 'a\u2302\u00A2b.tbk' may be corrupt.");
    tmux.sendKeys("Enter");
    ASSERT_TRUE(ended(tmux));
    expectRestored(tmux);
}

TEST_F(TerminalRun, FailureReportThenHitAnyKey) {
    writeCommandFile("book.tbk", 1);
    dir.write("book.tbk", std::string("0123-456789abcdefgh"));
    TmuxSession tmux(command("sleep 1; "));
    ASSERT_TRUE(started(tmux));
    tmux.sendKeys("q");  // typed before the report: discarded, it does not end the wait
    ASSERT_TRUE(tmux.waitForText(0, "Hit any key to return to system"));
    auto rows = tmux.rows();
    EXPECT_EQ(rows[11], "Working.....");
    EXPECT_EQ(rows[12], "");
    EXPECT_EQ(rows[13].rfind(
                  "Bad record number in line No line number in module QUILLF13 at address ", 0),
              0u)
        << rows[13];
    EXPECT_EQ(rows[15], "Hit any key to return to system");
    EXPECT_TRUE(tmux.holdsFor([&] { return !exists("rc"); }, std::chrono::milliseconds(800)));
    tmux.sendKeys("k");
    ASSERT_TRUE(ended(tmux));
    expectRestored(tmux);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "!!!!!!!!.!!C"));
}

}  // namespace
}  // namespace quillfader
