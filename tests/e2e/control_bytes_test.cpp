// Bytes from the files on a real terminal (tmux at 80x25): a title, a cleared
// screen and a colour that a name or a message holds are shown, never sent.
#include <gtest/gtest.h>

#include <cstdlib>

#include "helpers/tagged_book.h"
#include "helpers/test_helpers.h"
#include "tmux_session.h"

namespace quillfader {
namespace {

using testing::TmuxSession;

// A title, a cleared screen and red text, were the terminal to take them.
std::string sequences(const std::string& title) {
    return "\x1b]2;" + title + "\x07\x1b[2J\x1b[31m";
}

std::string visible(const std::string& title) {
    return "\\x1b]2;" + title + "\\x07\\x1b[2J\\x1b[31m";
}

TEST(ControlBytes, TheChecksVerdictShowsThemAndTheTerminalKeepsItsTitleScreenAndColours) {
    if (!testing::haveTmux()) GTEST_SKIP() << "SKIPPED: tmux is not installed";
    testing::TempDir dir;
    const std::string book = "book" + sequences("BOOK") + ".tbk";
    dir.write("!!!!!!!!.!!C", "[Quillfader]\r\nOldName=a.tbk\r\nNewName=" + sequences("NEW") +
                                  "\r\nMessage=" + sequences("MESSAGE") + "\r\n");
    dir.write(book, testing::taggedBook(100, {{30, 20}}));
    const std::string check = testing::shellQuote(QUILLFADER_CHECK_PATH);
    TmuxSession tmux(testing::titleCommand("kept") + "; echo before; cd " +
                     testing::shellQuote(dir.path().string()) + " && " + check + " --list; " +
                     check + " " + testing::shellQuote(book) + " " +
                     testing::shellQuote("missing" + sequences("MISSING")) +
                     "; echo all checked; exec sleep 600");
    ASSERT_TRUE(tmux.waitForText(0, "all checked")) << ::testing::PrintToString(tmux.rows());

    EXPECT_EQ(tmux.format("#{pane_title}"), "kept");
    const auto rows = tmux.rows();
    EXPECT_EQ(rows[0], "before") << ::testing::PrintToString(rows);
    // Long lines wrap at the 80th column.
    std::string screen;
    for (const auto& row : rows)
        screen += row + std::string(80 - std::min<std::size_t>(row.size(), 80), ' ');
    for (const char* title : {"NEW", "MESSAGE", "BOOK", "MISSING"})
        EXPECT_NE(screen.find(visible(title)), std::string::npos) << title << " in\n" << screen;
    std::string withEscapes;
    for (const auto& row : tmux.rows(true)) withEscapes += row + "\n";
    EXPECT_EQ(withEscapes.find("\x1b[31m"), std::string::npos) << withEscapes;
}

// Without a controlling terminal the program writes its screens to standard
// output as lines, and that is a terminal here: the bytes a name may hold
// that a terminal can take as commands (DEL and C1) are written out there.
TEST(ControlBytes, TheProgramWithoutAControllingTerminalShowsThemInTheBooksName) {
    if (!testing::haveTmux()) GTEST_SKIP() << "SKIPPED: tmux is not installed";
    if (std::system("command -v setsid >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "SKIPPED: setsid is not installed";
    testing::TempDir dir;
    dir.write("!!!!!!!!.!!C",
              "[Quillfader]\r\nOldName=a.tbk\r\nNewName=b\x7f\x9b"
              "31m.tbk\r\nTaggedObjs=1\r\n");
    TmuxSession tmux("cd " + testing::shellQuote(dir.path().string()) + " && setsid -w " +
                     testing::shellQuote(QUILLFADER_PATH) +
                     " </dev/null; echo all done; exec sleep 600");
    ASSERT_TRUE(tmux.waitForText(0, "all done")) << ::testing::PrintToString(tmux.rows());
    EXPECT_TRUE(tmux.waitForText(0, "Book 'b\\x7f\\x9b31m.tbk' may be corrupt.", 1))
        << ::testing::PrintToString(tmux.rows());
}

}  // namespace
}  // namespace quillfader
