// Canonical paths under the rules of a system with drive letters, on any
// system, through a file system that reports those rules.
#include <gtest/gtest.h>

#include "helpers/test_helpers.h"
#include "platform/faulty_file_system.h"
#include "runtime/canonical_path.h"

namespace quillfader {
namespace {

// Paths as a system with drive letters spells them, the current directory of
// drive C being C:\Books and that of drive D its root; or, with `share`, the
// current directory being that folder of a network share.
class DriveLetterFileSystem : public testing::FaultyFileSystem {
  public:
    explicit DriveLetterFileSystem(std::optional<std::string> share = {}) : share_(share) {}
    PathRules pathRules() const override { return {true, '\\'}; }
    std::optional<char> currentDrive() override {
        return share_ ? std::nullopt : std::optional<char>('C');
    }
    std::optional<std::string> currentDirectory(char drive) override {
        if (lost_) return std::nullopt;
        if (drive == 0) return share_ ? share_ : "C:\\Books";
        if (drive == 'C') return "C:\\Books";
        if (drive == 'D') return "D:\\";
        return std::nullopt;
    }
    std::size_t maxPathLength() const override { return 259; }
    void loseTheShare() { lost_ = true; }

  private:
    std::optional<std::string> share_;
    bool lost_ = false;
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
        {"\\\\srv\\Pub\\a.tbk", "\\\\SRV\\PUB\\A.TBK"},  // a network name takes its share
        {"//srv/pub/a/../b", "\\\\SRV\\PUB\\B"},
        {"\\\\srv\\pub", "\\\\SRV\\PUB\\"},
    };
    for (auto [name, path] : cases) EXPECT_EQ(canonicalPath(name, fs).path, path) << name;
    EXPECT_EQ(testing::errorOf([&] { canonicalPath("\\\\srv\\pub\\..\\..", fs); }), 64);
    EXPECT_EQ(testing::errorOf([&] { canonicalPath("e:x", fs); }), 68);
    EXPECT_EQ(testing::errorOf([&] { canonicalPath("C:a:b", fs); }), 64);
    EXPECT_EQ(testing::errorOf([&] { canonicalPath("..\\..", fs); }), 64);
    EXPECT_EQ(canonicalPath(std::string(250, 'n'), fs).path.size(), 259u);  // C:\BOOKS\ and 250
    EXPECT_EQ(testing::errorOf([&] { canonicalPath(std::string(251, 'n'), fs); }), 64);
}

// The file system is given the name as it was spelled; only the comparing
// form is upper-cased.
TEST(CanonicalPathWithDriveLetters, TheAbsoluteNameKeepsItsSpelling) {
    DriveLetterFileSystem fs;
    const std::pair<const char*, const char*> cases[] = {
        {"dst.tbk", "C:\\Books\\dst.tbk"},
        {"Sub/./Book.tbk", "C:\\Books\\Sub\\Book.tbk"},
        {"d:x.tbk", "D:\\x.tbk"},
        {"//Srv/pub/x", "\\\\Srv\\pub\\x"},
    };
    for (auto [name, absolute] : cases) {
        CanonicalName canonical = canonicalPath(name, fs);
        EXPECT_EQ(canonical.absolute, absolute) << name;
        EXPECT_EQ(canonical.path.size(), canonical.absolute.size()) << name;
    }
    EXPECT_EQ(canonicalPath("dst.tbk", fs).path, canonicalPath("DST.TBK", fs).path);
}

TEST(CanonicalPathWithDriveLetters, ACurrentDirectoryOnANetworkShare) {
    DriveLetterFileSystem fs("\\\\Server\\Share\\Books");
    const std::pair<const char*, const char*> cases[] = {
        {"book.tbk", "\\\\Server\\Share\\Books\\book.tbk"},
        {"\\x.tbk", "\\\\Server\\Share\\x.tbk"},  // the root of the share
        {"..", "\\\\Server\\Share\\"},
        {"d:x.tbk", "D:\\x.tbk"},  // a drive letter still takes that drive
        {"c:\\x.tbk", "C:\\x.tbk"},
        {"\\\\other\\pub\\x.tbk", "\\\\other\\pub\\x.tbk"},
    };
    for (auto [name, absolute] : cases)
        EXPECT_EQ(canonicalPath(name, fs).absolute, absolute) << name;
    EXPECT_EQ(canonicalPath("book.tbk", fs).path, "\\\\SERVER\\SHARE\\BOOKS\\BOOK.TBK");
    EXPECT_EQ(testing::errorOf([&] { canonicalPath("..\\..", fs); }), 64);
    fs.loseTheShare();
    EXPECT_EQ(testing::errorOf([&] { canonicalPath("book.tbk", fs); }), 68);
}

// A name that begins like a share but names none, or names a device or the
// long form's prefix, is never handed on.
TEST(CanonicalPathWithDriveLetters, NamesThatAreNoShare) {
    DriveLetterFileSystem fs;
    const std::pair<const char*, int> cases[] = {
        {"\\\\srv", 64},        {"\\\\srv\\", 64},          {"\\\\\\pub\\x", 64},
        {"\\\\.\\pipe\\x", 64}, {"\\\\srv\\.\\x", 64},      {"\\\\s:v\\pub\\x", 64},
        {"\\\\?\\c:\\x", 64},   {"\\\\?\\UNC\\srv\\x", 76}, {"\\\\srv\\p*\\x", 76},
    };
    for (auto [name, error] : cases)
        EXPECT_EQ(testing::errorOf([&, name = name] { canonicalPath(name, fs); }), error) << name;
}

}  // namespace
}  // namespace quillfader
