#include "tools/book_maker.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "helpers/test_helpers.h"
#include "patcher/patch_run.h"

namespace quillfader {
namespace {

TEST(BookMaker, ScanFindsEveryScriptItPlaced) {
    testing::TempDir dir;
    tools::BookPlan plan{300000, 50, 10, 3000, 7};
    auto placed = tools::writeBook(dir.file("book.tbk"), plan);
    ASSERT_EQ(placed.size(), 50u);
    testing::Bytes book = dir.read("book.tbk");
    EXPECT_EQ(book.size(), 300000u);
    EXPECT_EQ(std::count(book.begin(), book.begin() + 16, '-'), 0);
    EXPECT_GT(std::count(book.begin(), book.end(), '-'), 300000 / 256 / 2);  // filler holds "-"

    auto result = testing::patchBook(book, "");
    ASSERT_EQ(result.finds.size(), placed.size());
    for (std::size_t i = 0; i < placed.size(); ++i) {
        EXPECT_EQ(result.finds[i].marker, static_cast<std::int64_t>(placed[i].marker));
        EXPECT_EQ(result.finds[i].length, placed[i].length);
    }
    EXPECT_EQ(tools::writeBook(dir.file("again.tbk"), plan).size(), 50u);
    EXPECT_EQ(dir.read("again.tbk"), book);  // the seed fixes the book
}

TEST(BookMaker, RefusesPlansThatCannotFit) {
    testing::TempDir dir;
    EXPECT_THROW(tools::writeBook(dir.file("b"), {1000, 10, 100, 200, 1}), std::invalid_argument);
    EXPECT_THROW(tools::writeBook(dir.file("b"), {100000, 1, 5, 200, 1}), std::invalid_argument);
}

int run(const std::string& arguments) {
    int status =
        std::system((std::string(MKBOOK_PATH) + " " + arguments + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(BookMakerCommand, BadArgumentsExitWithStatus2) {
    testing::TempDir dir;
    EXPECT_EQ(run("--help"), 0);
    EXPECT_EQ(run(""), 2);
    EXPECT_EQ(run("--size"), 2);
    EXPECT_EQ(run("--size ten " + dir.file("b")), 2);
    EXPECT_EQ(run("--frobnicate " + dir.file("b")), 2);
    EXPECT_EQ(run("--size 100 --scripts 5 " + dir.file("b")), 2);
    EXPECT_EQ(run("--size 20000 --scripts 3 --max-length 300 --command-file --message Gone " +
                  dir.file("b.tbk")),
              0);
    EXPECT_EQ(dir.read("!!!!!!!!.!!C"),
              testing::bytesOf("[Quillfader]\r\nOldName=source.tbk\r\nNewName=b.tbk\r\n"
                               "TaggedObjs=3\r\nMessage=Gone\r\n"));
}

}  // namespace
}  // namespace quillfader
