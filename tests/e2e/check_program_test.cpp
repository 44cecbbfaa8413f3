// The built quillfader-check end to end, beside the built quillfader, on
// Linux and under Wine alike.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

#include "helpers/program_run.h"
#include "helpers/tagged_book.h"
#include "tools/book_maker.h"

namespace quillfader {
namespace {

using testing::Bytes;
using testing::TempDir;

const std::string commandName = "!!!!!!!!.!!C";

testing::ProgramResult check(const TempDir& dir, std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.begin(), QUILLFADER_CHECK_PATH);
    return testing::runChild(arguments, dir);
}

std::map<std::string, Bytes> filesOf(const TempDir& dir) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files[entry.path().filename().string()] = dir.read(entry.path().filename().string());
    return files;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

struct CheckCase {
    const char* what;
    std::optional<std::string> commandFile;
    std::optional<Bytes> book;
    int exitStatus;
    friend void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.what; }
};

class ProgramCheck : public ::testing::TestWithParam<CheckCase> {};

// The dry run leaves every file as it was and makes none; then the real run
// ends as it said, on the screen texts it named, after the scripts it counted.
TEST_P(ProgramCheck, LeavesTheFolderAndTellsHowTheRunEnds) {
    const CheckCase& c = GetParam();
    TempDir dir;
    if (c.commandFile) dir.write(commandName, *c.commandFile);
    if (c.book) dir.write("tagged.tbk", *c.book);
    const auto before = filesOf(dir);
    auto checked = check(dir, {"--list"});
    EXPECT_EQ(checked.exitStatus, c.exitStatus) << checked.output;
    EXPECT_TRUE(filesOf(dir) == before) << "the check changed the folder";

    auto run = testing::runProgram(dir, {.input = "k"});
    std::vector<std::string> lines = linesOf(checked.output);
    auto line = [&](const std::string& head) -> std::optional<std::string> {
        for (const auto& l : lines)
            if (l.rfind(head, 0) == 0) return l.substr(head.size());
        return std::nullopt;
    };
    auto patches = line("Scripts a run patches: ");
    EXPECT_EQ(patches.value_or("0"), std::to_string(count(run.output, "  /  ")));
    auto screen = std::find(lines.begin(), lines.end(), "The run ends on the error screen:");
    if (screen != lines.end()) {
        EXPECT_EQ(c.exitStatus, 1);
        ASSERT_NE(screen + 1, lines.end());
        // The screen's rows, indented; what follows them explains the end.
        for (auto l = screen + 1; l != lines.end() && l->rfind("  ", 0) == 0; ++l)
            EXPECT_NE(run.output.find(l->substr(2)), std::string::npos)
                << *l << " is not on the screen:\n"
                << run.output;
    } else if (auto fails = line("The run fails with \"")) {
        std::string text = fails->substr(0, fails->find('"'));
        EXPECT_NE(run.output.find(text + " in line No line number"), std::string::npos)
            << text << " is not the report:\n"
            << run.output;
    } else {
        EXPECT_EQ(checked.exitStatus, 0);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "The run ends silently."), lines.end())
            << checked.output;
        EXPECT_EQ(run.output.find("ERROR:"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find(" in line "), std::string::npos) << run.output;
    }
}

const std::string names = "OldName=source.tbk\r\nNewName=tagged.tbk\r\n";
const Bytes twoScripts = testing::taggedBook(160, {{38, 20}, {98, 20}});
const Bytes dashed = testing::bytesOf("0123456789-abcdef" + std::string(200, 'z'));

INSTANTIATE_TEST_SUITE_P(
    Program, ProgramCheck,
    ::testing::Values(
        CheckCase{"no command file", std::nullopt, std::nullopt, 1},
        CheckCase{"bad header", "[quillfader]\r\n" + names, twoScripts, 1},
        CheckCase{"header alone", "[Quillfader]\r\n", std::nullopt, 1},
        CheckCase{"OldName only", "[Quillfader]\r\nOldName=a\r\n", std::nullopt, 1},
        CheckCase{"missing target", "[Quillfader]\r\n" + names, std::nullopt, 0},
        CheckCase{"two of two", "[Quillfader]\r\n" + names + "TaggedObjs=2\r\n", twoScripts, 0},
        CheckCase{"two of three, stamped",
                  "[Quillfader]\r\n" + names + "TaggedObjs=3\r\nMessage=Gone\r\n", twoScripts, 1},
        CheckCase{"dash in the first 16 bytes", "[Quillfader]\r\n" + names, dashed, 1},
        CheckCase{"script past the end", "[Quillfader]\r\n" + names + "TaggedObjs=1\r\n",
                  testing::taggedBook(64, {{30, 16384}}), 0}),
    testing::byRowName);

#ifndef _WIN32
// Where the run has only "Path/File access error" to say, the check adds the
// system's words: for the target book, and for a book named.
TEST(ProgramCheckRefusals, TellWhatTheSystemSaid) {
    TempDir dir;
    dir.write(commandName, "[Quillfader]\r\nOldName=a\r\nNewName=loop.tbk\r\n");
    std::filesystem::create_symlink(dir.file("loop.tbk"), dir.file("loop.tbk"));
    const std::string said =
        "(error 75; the system said \"" + std::string(std::strerror(ELOOP)) + "\")";
    auto run = check(dir);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.output.find("The run fails with \"Path/File access error\" " + said),
              std::string::npos)
        << run.output;
    // A book named is told of on standard error.
    auto book =
        testing::runChild({"/bin/sh", "-c", "\"$0\" loop.tbk 2>&1", QUILLFADER_CHECK_PATH}, dir);
    EXPECT_NE(book.output.find("loop.tbk: cannot be read: \"Path/File access error\" " + said),
              std::string::npos)
        << book.output;
}
#endif

// Before the run the book holds every script the book maker placed, after
// it none; the dry run's list is the maker's.
TEST(ProgramCheckBooks, EveryScriptBeforeTheRunAndNoneAfter) {
    TempDir dir;
    tools::BookPlan plan{200000, 30, 10, 3000, 11};
    auto placed = tools::writeBook(dir.file("tagged.tbk"), plan);
    tools::writeCommandFile(dir.file(commandName), {"source.tbk", "tagged.tbk", 30, "Removed"});
    std::vector<std::string> list;
    for (const auto& s : placed)
        list.push_back(std::to_string(s.marker) + " " + std::to_string(s.length));

    auto before = check(dir, {"--list", "tagged.tbk"});
    EXPECT_EQ(before.exitStatus, 1);
    std::vector<std::string> lines = linesOf(before.output);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "tagged.tbk: 30 tagged scripts (200000 bytes)");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), list);

    auto dry = linesOf(check(dir, {"--list"}).output);
    auto first = std::find(dry.begin(), dry.end(), "Scripts a run patches: 30");
    ASSERT_NE(first, dry.end()) << before.output;
    EXPECT_EQ(std::vector<std::string>(first + 1, first + 1 + 30), list);

    testing::runProgram(dir);
    ASSERT_FALSE(std::filesystem::exists(dir.path() / commandName));
    auto after = check(dir, {"tagged.tbk"});
    EXPECT_EQ(after.exitStatus, 0);
    EXPECT_EQ(linesOf(after.output),
              std::vector<std::string>{"tagged.tbk: 0 tagged scripts (200000 bytes)"});
    EXPECT_EQ(check(dir, {"tagged.tbk", "missing.tbk"}).exitStatus, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing.tbk"));
}

// The check names the likely cause of the end it foresees, after its verdict;
// the run then ends as foreseen.
TEST(ProgramCheckCauses, EachEndTellsWhy) {
    const std::string kept(999, 'x');
    struct Case {
        const char* what;
        std::string file;  // the command file's name
        std::string commandFile;
        std::string cause;  // empty: no cause is given
        std::string bookName = "tagged.tbk";
        Bytes book = twoScripts;
    };
    std::vector<Case> cases = {
        {"LF only", commandName, "[Quillfader]\nOldName=a\nNewName=tagged.tbk\n",
         "its lines end with LF alone, where each needs CR LF"},
        {"byte order mark", commandName, "\xEF\xBB\xBF[Quillfader]\r\n" + names,
         "the file begins with a UTF-8 byte order mark"},
        {"header case", commandName, "[QUILLFADER]\r\n" + names,
         "the header reads '[QUILLFADER]': it must be [Quillfader], in this letter case"},
        {".txt", commandName + ".txt", "[Quillfader]\r\n" + names,
         "there is no !!!!!!!!.!!C here, but there is '!!!!!!!!.!!C.txt'"},
        {"over-long names", commandName,
         "[Quillfader]\r\nOldName=" + kept + "1\r\nNewName=" + kept + "2  \r\n",
         "NewName has 1002 bytes, and a run keeps the first 999, trimmed: '" + kept + "'"},
        {"a run again after a cut", commandName, "[Quillfader]\r\n" + names + "TaggedObjs=3\r\n",
         "If a run was cut short before, the scripts it patched are tagged no more and a run "
         "again does not count them"},
        {"a finished run", commandName, "[Quillfader]\r\n" + names + "TaggedObjs=2\r\n", ""},
        {"a dash in the first 16 bytes", commandName, "[Quillfader]\r\n" + names,
         "'tagged.tbk' has a \"-\" at offset 10, among its first 16 bytes, where a ToolBook book "
         "has none: it is not a tagged book, or NewName names the wrong file",
         "tagged.tbk", dashed},
        {"a book one letter away", commandName, "[Quillfader]\r\n" + names + "TaggedObjs=2\r\n",
         "NewName names no file here, but there is 'taged.tbk' (one letter away): a run creates "
         "'tagged.tbk' empty, patches nothing, deletes the command file and ends on the error "
         "screen with \"Book 'tagged.tbk' may be corrupt.\"; if 'taged.tbk' is the book, name it "
         "in NewName",
         "taged.tbk"},
        {"no book near", commandName, "[Quillfader]\r\n" + names + "TaggedObjs=2\r\n",
         "NewName names no file here: a run creates 'tagged.tbk' empty", "tagged.tbk.old"},
    };
#ifndef _WIN32  // Windows drops a name's trailing blanks
    cases.push_back({"trailing blank", commandName + " ", "[Quillfader]\r\n" + names,
                     "but there is '!!!!!!!!.!!C '"});
    // Windows opens a name in any letter case.
    cases.push_back({"a book in another letter case", commandName,
                     "[Quillfader]\r\n" + names + "TaggedObjs=2\r\n",
                     "but there is 'Tagged.tbk' (the same letters in another case)", "Tagged.tbk"});
#endif
    for (const Case& c : cases) {
        TempDir dir;
        dir.write(c.file, c.commandFile);
        dir.write(c.bookName, c.book);
        auto checked = check(dir);
        std::vector<std::string> lines = linesOf(checked.output);
        std::string causes;
        for (const auto& l : lines)
            if (l.rfind("Likely cause: ", 0) == 0) causes += l + "\n";
        EXPECT_EQ(checked.exitStatus, c.cause.empty() ? 0 : 1) << c.what;
        if (c.cause.empty()) {
            EXPECT_TRUE(causes.empty()) << c.what << ":\n" << checked.output;
            continue;
        }
        EXPECT_NE(causes.find(c.cause), std::string::npos) << c.what << ":\n" << checked.output;
        // The causes follow the one verdict, which the run bears out.
        const bool fails = count(checked.output, "The run fails with ") == 1;
        EXPECT_EQ(count(checked.output, "The run ends on the error screen:") + fails, 1u) << c.what;
        EXPECT_NE(testing::runProgram(dir, {.input = "k"})
                      .output.find(fails ? " in line No line number" : "ERROR:"),
                  std::string::npos)
            << c.what;
    }
}

#ifndef _WIN32
// A command file that is there but cannot be read (here a link to itself)
// is not called missing: the cause is what reading it meets.
TEST(ProgramCheckCauses, ACommandFileThatCannotBeReadIsNotCalledMissing) {
    TempDir dir;
    std::filesystem::create_symlink(commandName, dir.path() / commandName);
    auto checked = check(dir);
    EXPECT_EQ(checked.exitStatus, 1);
    EXPECT_EQ(checked.output.find("there is no file"), std::string::npos) << checked.output;
    EXPECT_NE(checked.output.find("Likely cause: reading it fails with \"Path/File access error\""),
              std::string::npos)
        << checked.output;
}
#endif

TEST(ProgramCheckArguments, HelpVersionAndUsageErrors) {
    TempDir dir;
    auto help = check(dir, {"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.output.rfind("usage: quillfader-check", 0), 0u) << help.output;
    auto version = check(dir, {"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(linesOf(version.output),
              std::vector<std::string>{"quillfader-check " QUILLFADER_VERSION});
    auto bad = check(dir, {"--bogus"});
    EXPECT_EQ(bad.exitStatus, 2);
    EXPECT_EQ(bad.output, "");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              0);
}

}  // namespace
}  // namespace quillfader
