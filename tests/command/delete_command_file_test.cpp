#include <gtest/gtest.h>

#include "command/command_file.h"
#ifndef _WIN32
#include "helpers/ordinary_user.h"
#endif
#include "helpers/test_helpers.h"
#include "platform/faulty_file_system.h"
#include "runtime/channel_files.h"

namespace quillfader {
namespace {

using testing::errorOf;

class DeleteCommandFile : public ::testing::Test {
  protected:
    testing::TempDir dir;
    testing::ScopedChdir into{dir.path()};
    testing::FaultyFileSystem fs;
    ChannelTable table{fs};
    std::filesystem::path command = dir.path() / std::string(commandFileName);

    void write() { dir.write(std::string(commandFileName), "[Quillfader]\r\n"); }
};

TEST_F(DeleteCommandFile, DeletesTheFile) {
    write();
    deleteCommandFile(table);
    EXPECT_FALSE(std::filesystem::exists(command));
}

// Only the file that was read goes: one moved over the name, or the same
// one rewritten since, stays and is refused with error 75.
TEST_F(DeleteCommandFile, OnlyTheFileReadIsDeleted) {
    auto asRead = [&] {
        table.open(1, Text(commandFileName), ChannelMode::LineReading);
        FileStatus status = ChannelFiles(table).status(1);
        table.close(1);
        return status;
    };
    write();
    deleteCommandFile(table, asRead());
    EXPECT_FALSE(std::filesystem::exists(command));

    write();
    FileStatus read = asRead();
    dir.write("next", "[Quillfader]\r\n");
    std::filesystem::rename(dir.path() / "next", command);
    EXPECT_EQ(errorOf([&] { deleteCommandFile(table, read); }), 75);
    EXPECT_TRUE(std::filesystem::exists(command));

    read = asRead();
    dir.write(std::string(commandFileName), "[Quillfader]\r\nTaggedObjs=2\r\n");
    EXPECT_EQ(errorOf([&] { deleteCommandFile(table, read); }), 75);
    EXPECT_TRUE(std::filesystem::exists(command));
}

TEST_F(DeleteCommandFile, MissingFileOrADirectoryIsNotFound) {
    EXPECT_EQ(errorOf([&] { deleteCommandFile(table); }), 53);
    std::filesystem::create_directory(command);
    EXPECT_EQ(errorOf([&] { deleteCommandFile(table); }), 53);
    EXPECT_TRUE(std::filesystem::exists(command));
}

TEST_F(DeleteCommandFile, FileOpenOnAChannelIsRefused) {
    write();
    std::vector<std::string> spellings = {"!!!!!!!!.!!C", "./!!!!!!!!.!!C"};
#ifdef _WIN32
    spellings.push_back("!!!!!!!!.!!c");  // letter case does not name another file here
#else
    std::filesystem::create_symlink(command, dir.path() / "book.tbk");
    spellings.push_back("book.tbk");
#endif
    for (const auto& name : spellings) {
        table.open(2, name, ChannelMode::Byte);
        EXPECT_EQ(errorOf([&] { deleteCommandFile(table); }), 55) << name;
        EXPECT_TRUE(std::filesystem::exists(command));
        table.close(2);
    }
    deleteCommandFile(table);
}

TEST_F(DeleteCommandFile, ReadOnlyFileIsRefusedEvenForRoot) {
    write();
    std::filesystem::permissions(
        command, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    EXPECT_EQ(errorOf([&] { deleteCommandFile(table); }), 75);
    EXPECT_TRUE(std::filesystem::exists(command));
}

TEST_F(DeleteCommandFile, RefusedDeletionByReason) {
    write();
    fs.refuseRemove(FsFault::AccessDenied);
    EXPECT_EQ(errorOf([&] { deleteCommandFile(table); }), 75);
    fs.refuseRemove(FsFault::Other);
    EXPECT_EQ(errorOf([&] { deleteCommandFile(table); }), 53);
    EXPECT_TRUE(std::filesystem::exists(command));
}

#ifndef _WIN32
TEST_F(DeleteCommandFile, RefusedDeletionInALockedFolder) {
    if (auto why = testing::whyNoOrdinaryUser()) GTEST_SKIP() << "SKIPPED: " << *why;
    write();
    std::filesystem::path locked = dir.path() / "locked";
    std::filesystem::create_directory(locked);
    dir.write("locked/" + std::string(commandFileName), "x");
    testing::handToOrdinaryUser(dir.path());
    std::filesystem::permissions(
        locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // Root may delete from a folder without write permission: its owner may not.
    EXPECT_EQ(testing::asOrdinaryUser([&]() -> std::string {
                  testing::ScopedChdir inLocked(locked);
                  const int error = errorOf([&] { deleteCommandFile(table); });
                  return error == 75 ? "" : "the deletion raised " + std::to_string(error);
              }),
              "");
    EXPECT_TRUE(std::filesystem::exists(locked / std::string(commandFileName)));
}

#endif

}  // namespace
}  // namespace quillfader
