// What the system tells of the bytes a range of a file has on the disk: a
// file of two blocks of data and a hole of two blocks after them, and one
// that ends inside a block.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "helpers/test_helpers.h"
#include "platform/file_system.h"

namespace quillfader {
namespace {

TEST(FileHoles, TheBlocksARangeTakesInHolesAndPastTheEnd) {
    testing::TempDir dir;
    struct stat st {};
    ASSERT_EQ(::stat(dir.path().c_str(), &st), 0);
    const auto b = static_cast<std::uint64_t>(st.st_blksize);
    const std::string path = dir.write("holed", testing::Bytes(2 * b, 'd'));
    std::filesystem::resize_file(path, 4 * b);
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    if (static_cast<std::uint64_t>(st.st_blocks) * 512 >= 4 * b)
        GTEST_SKIP() << "this file system keeps no holes";

    FileSystem& fs = systemFileSystem();
    FileHandle handle = fs.open(path, Access::ReadOnly);
    struct Case {
        std::uint64_t offset, size, unallocated;
    };
    for (Case c : {Case{0, 2 * b, 0}, Case{b + 1, 9, 0}, Case{2 * b + 1, 9, b}, Case{b, 2 * b, b},
                   Case{3 * b, 3 * b, 3 * b}, Case{4 * b + 5, 1, b}, Case{b, 0, 0}})
        EXPECT_EQ(fs.unallocatedBytes(handle, c.offset, c.size), c.unallocated)
            << c.offset << " + " << c.size;
    fs.close(handle);

    // Past an end inside a block of data: that block is on the disk already.
    handle = fs.open(dir.write("short", testing::Bytes(b + 10, 'd')), Access::ReadOnly);
    EXPECT_EQ(fs.unallocatedBytes(handle, b + 10, 10), 0u);
    EXPECT_EQ(fs.unallocatedBytes(handle, b + 20, b), b);
    fs.close(handle);
}

}  // namespace
}  // namespace quillfader
