#include "tools/book_maker.h"

#include <gtest/gtest.h>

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

TEST(BookMaker, DashFillerFloodsAllButTheHeadAndKeepsTheScripts) {
    testing::TempDir dir;
    tools::BookPlan plan{100000, 3, 10, 300, 5, tools::Filler::Dashes};
    auto placed = tools::writeBook(dir.file("book.tbk"), plan);
    testing::Bytes book = dir.read("book.tbk");
    ASSERT_EQ(book.size(), 100000u);
    EXPECT_EQ(std::count(book.begin(), book.begin() + 16, '-'), 0);
    std::size_t notDashes = 0;  // outside the head and the scripts
    for (std::size_t i = 16, s = 0; i < book.size(); ++i) {
        while (s < placed.size() && i == placed[s].marker - 2) i += 2 + placed[s++].length;
        if (i < book.size() && book[i] != '-') ++notDashes;
    }
    EXPECT_EQ(notDashes, 0u);

    auto result = testing::patchBook(book, "");
    ASSERT_EQ(result.finds.size(), placed.size());
    for (std::size_t i = 0; i < placed.size(); ++i)
        EXPECT_EQ(result.finds[i].marker, static_cast<std::int64_t>(placed[i].marker));
}

TEST(BookMaker, RefusesPlansThatCannotFit) {
    testing::TempDir dir;
    EXPECT_THROW(tools::writeBook(dir.file("b"), {1000, 10, 100, 200, 1}), std::invalid_argument);
    EXPECT_THROW(tools::writeBook(dir.file("b"), {100000, 1, 5, 200, 1}), std::invalid_argument);
}

}  // namespace
}  // namespace quillfader
