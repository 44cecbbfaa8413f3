// Bytes from the files on a real terminal (tmux at 80x25): a title, a cleared
// screen and a colour that a name or a message holds are shown, never sent.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quillfader
