/*
 * Checks how names become canonical paths where the slash separates parts, letters keep their case
 * and no drive letters exist. The fixture enters a fresh temporary directory and passes names
 * through its own file system object, so a test can take away the current directory or lower the
 * path limit before resolving. Expected paths are built on the directory the process reports.
 * Refusals are compared by error number, with 0 for a name that is accepted.
 */
#include "runtime/canonical_path.h"

#include <gtest/gtest.h>

#include "helpers/test_helpers.h"
#include "platform/faulty_file_system.h"

namespace quillfader {
namespace {

using testing::errorOf;

// The order of the members matters: `into` needs `dir` to exist, and `here` is read only after the
// move. Asking the system for `here` gives its own spelling, which may differ from that of `dir`
// where a link is involved.
class CanonicalPathTest : public ::testing::Test {
  protected:
    testing::TempDir dir;
    testing::ScopedChdir into{dir.path()};
    testing::FaultyFileSystem fs;
    std::string here = std::filesystem::current_path().string();

    CanonicalName of(const Text& name) { return canonicalPath(name, fs); }
};

TEST_F(CanonicalPathTest, JoinsRelativeNamesToTheCurrentDirectory) {
    const std::pair<const char*, std::string> cases[] = {
        {"!!!!!!!!.!!C", "/!!!!!!!!.!!C"},
        {"sub\\book.tbk", "/sub/book.tbk"},
        {"sub/book.tbk", "/sub/book.tbk"},
        {"./a/./b", "/a/b"},
        {"a//b", "/a/b"},
        {"Book.TBK", "/Book.TBK"},  // letters keep their case here
    };
    for (auto [name, tail] : cases) EXPECT_EQ(of(name).path, here + tail) << name;
    auto parent = std::filesystem::path(here).parent_path().string();
    EXPECT_EQ(of("../x.tbk").path, parent + "/x.tbk");
}

TEST_F(CanonicalPathTest, AbsoluteNamesIgnoreTheCurrentDirectory) {
    EXPECT_EQ(of("/a/b/../c").path, "/a/c");
    EXPECT_EQ(of("\\a\\b").path, "/a/b");
    // With no current directory an absolute name still resolves, while a relative one fails with
    // 68.
    fs.loseCurrentDirectory();
    EXPECT_EQ(of("/a").path, "/a");
    EXPECT_EQ(errorOf([&] { of("a"); }), 68);
}

// One dot in a part is allowed, so "d.x/b" passes and "a.b.c" does not. The name with a 00h byte
// is given its length, since the literal alone would end at that byte.
TEST_F(CanonicalPathTest, RefusesNamesAgainstTheRules) {
    const std::pair<Text, int> cases[] = {
        {"C:book", 68},        {"c:", 68},      {"a\"b", 64},  {"a+b", 64},   {"a,b", 64},
        {"ab:c", 64},          {"a;b", 64},     {"a<b", 64},   {"a=b", 64},   {"a>b", 64},
        {"a[b", 64},           {"a]b", 64},     {"a|b", 64},   {"a\x01", 64}, {"a\x1f", 64},
        {Text("a\0b", 3), 64}, {".hidden", 64}, {"a.b.c", 64}, {"d.x/b", 0},  {"/..", 64},
        {"/a/../..", 64},      {"a..b", 64},    {"...", 64},   {"a b", 0},
    };
    for (const auto& [name, error] : cases)
        EXPECT_EQ(errorOf([&, &name = name] { of(name); }), error) << name;
}

// A leading dot is refused in a given name, as ".hidden" shows, but .config comes from the system
// here and must pass.
TEST_F(CanonicalPathTest, CurrentDirectoryPartsAreNotCheckedAgainstTheRules) {
    std::filesystem::create_directory(dir.path() / ".config");
    testing::ScopedChdir deeper(dir.path() / ".config");
    EXPECT_EQ(of("book.tbk").path, here + "/.config/book.tbk");
}

TEST_F(CanonicalPathTest, WildcardsCountOnlyInTheLastPart) {
    EXPECT_TRUE(of("*.tbk").wildcard);
    EXPECT_TRUE(of("dir/bo?k").wildcard);
    EXPECT_FALSE(of("d*r/book").wildcard);
    EXPECT_EQ(of("d*r/book").path, here + "/d*r/book");
}

TEST_F(CanonicalPathTest, LengthLimitIsThePlatformPathLimit) {
    // Room for five more bytes: the slash and "abcd" just fit, and "abcde" is one too many.
    fs.setMaxPathLength(here.size() + 5);
    EXPECT_EQ(of("abcd").path.size(), here.size() + 5);
    EXPECT_EQ(errorOf([&] { of("abcde"); }), 64);
}

}  // namespace
}  // namespace quillfader
