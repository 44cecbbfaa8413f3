// The program on a real terminal: tmux at 80x25.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>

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
               "stty -a > stty.new; mv stty.new stty.after; " +
               testing::titleCommand("ended") + "; sleep 600";
    }
    bool exists(const std::string& name) { return std::filesystem::exists(dir.path() / name); }
    // The files are written, and the terminal has shown all that the program
    // wrote before it ended.
    bool ended(TmuxSession& tmux) { return tmux.waitForTitle("ended"); }
    // Holds the program back until go() is called (or a while has passed),
    // so that keys can be typed before it starts.
    static constexpr const char* gate =
        "n=0; while [ ! -e go ] && [ $n -lt 3000 ]; do sleep 0.01; n=$((n+1)); done; ";
    void go() { dir.write("go", ""); }
    // The shell has begun the command line: what is typed now comes before
    // the program, or while it runs.
    bool started(TmuxSession& tmux) {
        return tmux.waitFor([&] { return exists("stty.before"); });
    }
    // Typed while the shell holds the program back: the terminal's echo shows
    // that the key is in its input before the program starts.
    bool typedAhead(TmuxSession& tmux, const std::string& key) {
        tmux.sendKeys(key);
        return tmux.waitForText(0, key);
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
        // The blanks after it show black, not as a blinking bar.
        std::string blanks = styled[11].substr(styled[11].find("ERROR:") + 6);
        EXPECT_EQ(blanks.find("\x1b[5m"), std::string::npos) << styled[11];
        EXPECT_EQ(blanks.rfind("\x1b[", 0), 0u) << styled[11];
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
    ASSERT_TRUE(ended(tmux));
    EXPECT_EQ(file("rc"), "143\n");  // ended by the signal
    EXPECT_EQ(file("stty.after"), file("stty.before"));
    EXPECT_EQ(tmux.format("#{cursor_flag}"), "1");
}

// Sent from outside while the error screen waits: each ends the program as
// it would have, the terminal given back first.
TEST_F(TerminalRun, EveryEndingSignalFromKillPutsTheTerminalBack) {
    const std::pair<const char*, int> signals[] = {{"INT", SIGINT},
                                                   {"QUIT", SIGQUIT},
                                                   {"USR1", SIGUSR1},
                                                   {"ALRM", SIGALRM},
                                                   {"PROF", SIGPROF}};
    for (auto [name, number] : signals) {
        std::filesystem::remove(dir.path() / "rc");
        std::filesystem::remove(dir.path() / "stty.after");
        writeCommandFile("book.tbk", 3);
        writeBook("book.tbk", 2);
        TmuxSession tmux(command());
        ASSERT_TRUE(tmux.waitForText(23, "Press any key to EXIT.")) << name;
        std::string shell = tmux.format("#{pane_pid}");
        ASSERT_EQ(
            std::system(("pkill -" + std::string(name) + " -P " + shell + " quillfader").c_str()),
            0);
        ASSERT_TRUE(ended(tmux)) << name;
        EXPECT_EQ(file("rc"), std::to_string(128 + number) + "\n") << name;
        EXPECT_EQ(file("stty.after"), file("stty.before")) << name;
        EXPECT_EQ(tmux.format("#{cursor_flag}"), "1") << name;
    }
}

// Stopped from outside, the program gives the terminal back; brought back to
// the foreground it takes it again and draws its whole screen anew.
TEST_F(TerminalRun, StopAndContinueFromOutside) {
    std::string d = testing::shellQuote(dir.path().string());
    // A shell with job control: it goes on when the program stops, and on
    // "go" clears the screen and brings the program back with fg, so that
    // only a drawing of the whole screen shows it again. Such a shell has
    // its children ignore SIGTTIN and SIGTTOU, which the program would respect.
    std::string script =
        "cd " + d +
        " && stty -a > stty.before; set -m; LANG=C.UTF-8 env "
        "--default-signal=TTIN,TTOU " QUILLFADER_PATH
        "; stty -a > stty.new; mv stty.new stty.stopped; " +
        testing::titleCommand("stopped") +
        "; n=0; while [ ! -e go ] && [ $n -lt 600 ]; do sleep 0.05; n=$((n+1)); done; "
        "printf '\\033[2J'; : > cleared; fg; "
        "echo $? > rc.new; mv rc.new rc; stty -a > stty.new; mv stty.new stty.after; " +
        testing::titleCommand("ended") + "; sleep 600";
    auto hasWord = [](const std::string& text, const std::string& word) {
        return (" " + text + " ").find(" " + word + " ") != std::string::npos ||
               text.find(" " + word + "\n") != std::string::npos ||
               text.find("\n" + word + " ") != std::string::npos;
    };
    for (const char* stop : {"TSTP", "TTIN", "TTOU"}) {
        for (const char* f : {"rc", "stty.stopped", "stty.after", "go", "cleared"})
            std::filesystem::remove(dir.path() / f);
        writeCommandFile("book.tbk", 3);
        writeBook("book.tbk", 2);
        TmuxSession tmux("exec bash -c " + testing::shellQuote(script));
        ASSERT_TRUE(tmux.waitForText(23, "Press any key to EXIT.")) << stop;
        std::string shell = tmux.format("#{pane_pid}");
        std::string tty = tmux.format("#{pane_tty}");
        auto mode = [&] { return testing::shellOutput("stty -a -F " + tty); };
        EXPECT_TRUE(hasWord(mode(), "-icanon")) << mode();

        ASSERT_EQ(
            std::system(("pkill -" + std::string(stop) + " -P " + shell + " quillfader").c_str()),
            0);
        // The terminal has shown all that the program wrote before it stopped.
        ASSERT_TRUE(tmux.waitForTitle("stopped")) << stop;
        EXPECT_TRUE(hasWord(file("stty.stopped"), "icanon")) << stop << file("stty.stopped");
        EXPECT_TRUE(hasWord(file("stty.stopped"), "echo")) << stop << file("stty.stopped");
        EXPECT_EQ(tmux.format("#{cursor_flag}"), "1") << stop;  // shown while stopped

        dir.write("go", "");
        ASSERT_TRUE(tmux.waitFor([&] { return std::filesystem::exists(dir.path() / "cleared"); }));
        ASSERT_TRUE(tmux.waitFor([&] {
            auto rows = tmux.rows();
            return rows[2].find("Shareware Quillfader - V1.3") != std::string::npos &&
                   rows[11] == "ERROR:" &&
                   rows[22].find("Press any key to EXIT.") != std::string::npos;
        })) << stop
            << ": the screen was not drawn again";
        EXPECT_TRUE(tmux.waitFor([&] { return hasWord(mode(), "-icanon"); })) << mode();
        EXPECT_EQ(tmux.format("#{cursor_flag}"), "0") << stop;  // hidden again
        tmux.sendKeys("k");
        ASSERT_TRUE(ended(tmux)) << stop;
        expectRestored(tmux);
    }
}

TEST_F(TerminalRun, KeyTypedDuringTheRunEndsTheWaitAtOnce) {
    writeCommandFile("book.tbk", 3);
    writeBook("book.tbk", 2);
    TmuxSession tmux(command(gate));
    ASSERT_TRUE(started(tmux));
    ASSERT_TRUE(typedAhead(tmux, "x"));
    go();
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
    TmuxSession tmux(command(gate));
    ASSERT_TRUE(started(tmux));
    // Typed before the report: discarded, it does not end the wait.
    ASSERT_TRUE(typedAhead(tmux, "q"));
    go();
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

// A screen of so many rows, blank but for the numbered ones (1-based).
std::vector<std::string> screenOf(int rows, const std::map<int, std::string>& lines) {
    std::vector<std::string> screen(static_cast<std::size_t>(rows));
    for (const auto& [row, text] : lines) screen[static_cast<std::size_t>(row - 1)] = text;
    return screen;
}

std::vector<std::string> shownRows(TmuxSession& tmux, int rows) {
    auto shown = tmux.rows();
    shown.resize(static_cast<std::size_t>(rows));
    return shown;
}

const std::string press = std::string(28, ' ') + "Press any key to EXIT.";
const std::map<int, std::string> errorScreen = {
    {3, std::string(26, ' ') + "Shareware Quillfader - V1.3"},
    {12, "ERROR:"},  // and no trace of the progress line
    {13, "Book 'book.tbk' may be corrupt."},
    {14, "The Toolbook pass tagged 3 scripts, but this pass modified 2 tags."},
    {23, press},
};

// Terminals smaller than a PC screen run the screens as on 80x25 and show the
// rows around the cursor.
TEST_F(TerminalRun, SmallTerminals) {
    struct Case {
        int columns, rows;
        int tagged;
        std::vector<std::string> shown;  // when the program waits or has ended
        const char* cursor;              // at the end
    };
    const Case cases[] = {
        {40, 10, 2, screenOf(10, {{9, "Working..... 2  /  2"}}), "9,0"},  // rows 4 to 13
        {40, 10, 3, screenOf(10, {{9, press.substr(0, 40)}}), "9,0"},     // rows 15 to 24
        {80, 24, 3, screenOf(24, errorScreen), "23,0"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir.path() / "rc");
        std::filesystem::remove(dir.path() / "stty.after");
        writeCommandFile("book.tbk", c.tagged);
        writeBook("book.tbk", 2);
        TmuxSession tmux(command(), c.columns, c.rows);
        auto what = std::to_string(c.columns) + "x" + std::to_string(c.rows) + ", " +
                    std::to_string(c.tagged) + " tagged";
        EXPECT_TRUE(tmux.waitFor([&] { return shownRows(tmux, c.rows) == c.shown; })) << what;
        EXPECT_EQ(shownRows(tmux, c.rows), c.shown) << what;
        if (c.tagged == 3) tmux.sendKeys("Enter");
        ASSERT_TRUE(ended(tmux)) << what;
        EXPECT_EQ(tmux.format("#{cursor_y},#{cursor_x}"), c.cursor) << what;
        expectRestored(tmux);
        Bytes book = dir.read("book.tbk");
        EXPECT_EQ(std::count(book.begin(), book.end(), 0), 44) << what << ": both scripts patched";
    }
}

// A terminal that says it has 65535 rows and columns runs the screens on a
// model of at most 1000 by 1000 cells, from its top left corner, and the run
// ends as on any other.
TEST_F(TerminalRun, AHugeTerminalRunsAsAnyOther) {
    writeCommandFile("book.tbk", 2);
    writeBook("book.tbk", 2);
    TmuxSession tmux(command("stty rows 65535 cols 65535; "));
    ASSERT_TRUE(ended(tmux));
    EXPECT_EQ(file("rc"), "0\n");
    auto rows = tmux.rows();
    EXPECT_EQ(rows[2], std::string(26, ' ') + "Shareware Quillfader - V1.3");
    EXPECT_EQ(rows[11], "Working..... 2  /  2");
    EXPECT_EQ(tmux.format("#{cursor_flag}"), "1");
    EXPECT_FALSE(exists("!!!!!!!!.!!C"));
}

TEST_F(TerminalRun, AResizedTerminalIsDrawnWholeAtItsNewSize) {
    writeCommandFile("book.tbk", 3);
    writeBook("book.tbk", 2);
    TmuxSession tmux(command());
    ASSERT_TRUE(tmux.waitForText(23, "Press any key to EXIT."));
    tmux.resize(40, 10);
    auto window = screenOf(10, {{9, press.substr(0, 40)}});  // rows 15 to 24
    EXPECT_TRUE(tmux.waitFor([&] { return shownRows(tmux, 10) == window; }));
    EXPECT_EQ(shownRows(tmux, 10), window);
    tmux.resize(80, 25);
    auto whole = screenOf(25, errorScreen);
    EXPECT_TRUE(tmux.waitFor([&] { return shownRows(tmux, 25) == whole; }));
    EXPECT_EQ(shownRows(tmux, 25), whole);
    tmux.sendKeys("Enter");
    ASSERT_TRUE(ended(tmux));
    expectRestored(tmux);
}

}  // namespace
}  // namespace quillfader
