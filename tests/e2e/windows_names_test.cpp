// The Windows program end to end with names as Windows takes them: the
// spelling given, a wildcard in a folder, and a path past MAX_PATH.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "helpers/failure_report.h"
#include "helpers/program_run.h"
#include "helpers/tagged_book.h"

namespace quillfader {
namespace {

const std::string commandName = "!!!!!!!!.!!C";
const std::string title = "Shareware Quillfader - V1.3\r\nWorking.....\r\n";

// Asks for one script, so a run that patches it reports " 1  /  1". The folder part of newName, if
// there is one, is taken relative to the folder the program runs in.
std::string command(const std::string& newName) {
    return "[Quillfader]\r\nOldName=a.tbk\r\nNewName=" + newName + "\r\nTaggedObjs=1\r\n";
}

TEST(ProgramWindowsNames, ACreatedBookKeepsTheSpellingGiven) {
    testing::TempDir dir;
    dir.write(commandName, command("dst.tbk"));
    auto result = testing::runProgram(dir);
    // Only the title is looked for; whatever the run prints after it is left open here.
    EXPECT_NE(result.output.find(title), std::string::npos);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    // The name is read back from the listing because a lookup by name ignores case on Windows and
    // would accept DST.TBK too. The list of one also shows that the command file is gone.
    EXPECT_EQ(names, std::vector<std::string>{"dst.tbk"});
}

TEST(ProgramWindowsNames, AWildcardInAFolderIsPathNotFound) {
    testing::TempDir dir;
    dir.write(commandName, command("a*\\x.tbk"));
    auto result = testing::runProgram(dir);
    EXPECT_EQ(testing::withAddressesMasked(result.output),
              title + testing::maskedReport("Path not found"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / commandName));
}

TEST(ProgramWindowsNames, APathOfMoreThan300CharactersIsPatched) {
    testing::TempDir dir;
    // Three names of 100 characters and two separators make 302: each name is within the 255 a
    // single name may have, while the path as a whole is past MAX_PATH, which is 260.
    std::string folder =
        std::string(100, 'l') + "\\" + std::string(100, 'm') + "\\" + std::string(100, 'n');
    // The prefix lifts the MAX_PATH limit for the test's own file calls and needs an absolute
    // path. The program gets the plain relative path instead.
    std::filesystem::path where = L"\\\\?\\" + (dir.path() / folder).wstring();
    std::filesystem::create_directories(where);
    testing::Bytes book = testing::taggedBook(100, {{38, 20}});
    {
        // The inner scope closes the stream, so the whole book is on disk before the program opens
        // it.
        std::ofstream out(where / "tagged.tbk", std::ios::binary);
        out.write(reinterpret_cast<const char*>(book.data()),
                  static_cast<std::streamsize>(book.size()));
    }
    dir.write(commandName, command(folder + "\\tagged.tbk"));
    auto result = testing::runProgram(dir);
    EXPECT_EQ(result.output, title + " 1  /  1\r\n");
    std::ifstream in(where / "tagged.tbk", std::ios::binary);
    testing::Bytes after(std::istreambuf_iterator<char>(in), {});
    // The script given as {38, 20} is blanked from 38 up to but not including 60: its 20 bytes and
    // the two in front of them.
    std::fill(book.begin() + 38, book.begin() + 60, 0);
    EXPECT_EQ(after, book);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / commandName));
}

}  // namespace
}  // namespace quillfader
