// The Win32 file system's names: folders with wildcards, and paths and
// current directories past MAX_PATH; and the system's codes it keeps.
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "helpers/test_helpers.h"
#include "runtime/channel_table.h"

namespace quillfader {
namespace {

// The fault must be the missing folder, not a bad name or a missing file, wherever the wildcard
// stands: in the only folder or in the first of two.
TEST(Win32Names, AWildcardInAFolderIsAMissingFolder) {
    testing::TempDir dir;
    FileSystem& fs = systemFileSystem();
    for (const char* name : {"a*\\x.tbk", "a?\\b\\x.tbk"}) {
        std::string path = dir.file(name);
        // The unary plus turns each lambda into a plain function pointer. The three then share one
        // type, which the braced list needs.
        for (auto call : {+[](FileSystem&f, const std::string&p) { f.open(p, Access::ReadOnly); },
                          +[](FileSystem&f, const std::string&p) { f.create(p); },
                          +[](FileSystem&f, const std::string&p) { f.remove(p); }}) {
            try {
                call(fs, path);
                ADD_FAILURE() << name << " was accepted";
            } catch (const FsFailure& failure) {
                EXPECT_EQ(failure.fault, FsFault::DirectoryMissing) << name;
            }
        }
    }
}

// A refusal keeps the system's code, and the system has words for it.
TEST(Win32Names, ARefusalKeepsTheSystemsCode) {
    testing::TempDir dir;
    try {
        systemFileSystem().open(dir.file("missing.tbk"), Access::ReadOnly);
        ADD_FAILURE() << "a missing file opened";
    } catch (const FsFailure& failure) {
        EXPECT_EQ(failure.systemCode, static_cast<int>(ERROR_FILE_NOT_FOUND));
        // ERROR_FILE_NOT_FOUND is 2, so "error 2" would be just the number without the system's
        // words. A second code must give another text, and line breaks, with which Windows ends
        // its messages, must be gone.
        std::string text = systemErrorText(failure.systemCode);
        EXPECT_NE(text, "error 2");
        EXPECT_NE(text, systemErrorText(ERROR_ACCESS_DENIED));
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    }
}

// Device names in any folder and with any extension, and device paths, are
// refused before they are opened; names that only begin like them are files.
TEST(Win32Names, DevicesAreRefusedByName) {
    testing::TempDir dir;
    FileSystem& fs = systemFileSystem();
    for (std::string path :
         {dir.file("NUL"), dir.file("nul.txt"), dir.file("Con.tbk"), dir.file("COM1"),
          dir.file("lpt9.x.y"), dir.file("AUX "), dir.file("CONOUT$"),
          std::string("\\\\.\\pipe\\quillfader"), std::string("\\\\.\\COM1")}) {
        try {
            // Closing at once keeps a wrongly accepted name from leaking its handle into the next
            // round.
            fs.close(fs.open(path, Access::ReadWrite));
            ADD_FAILURE() << path << " was opened";
        } catch (const FsFailure& failure) {
            EXPECT_EQ(failure.fault, FsFault::NotRegularFile) << path;
        }
        // Either answer will do here, no status or one that is not a regular file.
        auto status = fs.status(path);
        EXPECT_FALSE(status && status->regular) << path;
    }
    for (const char* name : {"CONSOLE.tbk", "COM10", "NULL", "LPTX"}) {
        // The handle from create is closed before the name is opened again, so the second open
        // stands on its own.
        fs.close(fs.create(dir.file(name)));
        fs.close(fs.open(dir.file(name), Access::ReadWrite));
    }
}

// The results are gathered first and checked only after the old current directory is back. An
// ASSERT returns from the test at once, and Windows does not let a directory be removed while it
// is the current one.
TEST(Win32Names, ACurrentDirectoryPastMaxPath) {
    testing::TempDir dir;
    std::filesystem::path deep = dir.path();
    while (deep.native().size() <= MAX_PATH + 40) deep /= std::string(60, 'd');
    std::filesystem::create_directories(L"\\\\?\\" + deep.wstring());
    wchar_t saved[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, saved);
    ASSERT_TRUE(SetCurrentDirectoryW((L"\\\\?\\" + deep.wstring()).c_str()));

    FileSystem& fs = systemFileSystem();
    auto drive = fs.currentDrive();
    auto current = fs.currentDirectory(0);
    ChannelTable table(fs);
    int opened = testing::errorOf([&] { table.open(1, "book.tbk", ChannelMode::Byte); });
    // The book is closed while the deep directory is still current, before the switch back.
    table.closeAll();
    SetCurrentDirectoryW(saved);

    ASSERT_TRUE(drive);
    // The drive is expected as a capital whatever case the temporary path has.
    EXPECT_EQ(*drive, static_cast<char>(std::towupper(deep.native()[0])));
    ASSERT_TRUE(current);
    EXPECT_EQ(std::filesystem::path(*current), deep);
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(std::filesystem::exists(L"\\\\?\\" + (deep / "book.tbk").wstring()));
}

}  // namespace
}  // namespace quillfader
