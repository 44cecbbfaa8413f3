// Canonical paths under the rules of a system with drive letters, on any
// system, through a file system that reports those rules.
#include <gtest/gtest.h>

#include "helpers/test_helpers.h"
#include "platform/faulty_file_system.h"
#include "support/canonical_path.h"

namespace quillfader {
namespace {

// Paths as a system with drive letters spells them, the current directory of
// drive C being C:\BOOKS and that of drive D its root.
class DriveLetterFileSystem : public testing::FaultyFileSystem {
  public:
    PathRules pathRules() const override { return {true, '\\'}; }
    std::optional<char> currentDrive() override { return 'C'; }
    std::optional<std::string> currentDirectory(char drive) override {
        if (drive == 'C') return "C:\\BOOKS";
        if (drive == 'D') return "D:\\";
        return std::nullopt;
    }
    std::size_t maxPathLength() const override { return 259; }
};

TEST(CanonicalPathWithDriveLetters, DrivesCurrentDirectoriesAndUpperCase) {
    DriveLetterFileSystem fs;
    const std::pair<const char*, const char*> cases[] = {
        {"!!!!!!!!.!!C", "C:\\BOOKS\\!!!!!!!!.!!C"},
        {"book.tbk", "C:\\BOOKS\\BOOK.TBK"},
        {"sub/Book.tbk", "C:\\BOOKS\\SUB\\BOOK.TBK"},
        {"d:x.tbk", "D:\\X.TBK"},
        {"\\x", "C:\\X"},
        {"e:\\x", "E:\\X"},
        {"c:\\a\\..\\b", "C:\\B"},
        {"..", "C:\\"},
    };
    for (auto [name, path] : cases) EXPECT_EQ(canonicalPath(name, fs).path, path) << name;
    EXPECT_EQ(testing::errorOf([&] { canonicalPath("e:x", fs); }), 68);
    EXPECT_EQ(testing::errorOf([&] { canonicalPath("C:a:b", fs); }), 64);
    EXPECT_EQ(testing::errorOf([&] { canonicalPath("..\\..", fs); }), 64);
    EXPECT_EQ(canonicalPath(std::string(250, 'n'), fs).path.size(), 259u);  // C:\BOOKS\ and 250
    EXPECT_EQ(testing::errorOf([&] { canonicalPath(std::string(251, 'n'), fs); }), 64);
}

}  // namespace
}  // namespace quillfader
