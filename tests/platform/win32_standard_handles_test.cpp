// Standard handles that are missing or stale, and a book opened after them:
// what is written to standard output must never reach the book.
#include <gtest/gtest.h>
#include <windows.h>

#include "helpers/test_helpers.h"
#include "platform/file_system.h"
#include "platform/standard_descriptors.h"
#include "platform/standard_streams.h"

namespace quillfader {
namespace {

class StandardHandles : public ::testing::Test {
  protected:
    testing::TempDir dir;
    HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
    void TearDown() override { SetStdHandle(STD_OUTPUT_HANDLE, saved); }

    // Opens the book, writes to standard output, and answers the book's bytes.
    testing::Bytes writeWithTheBookOpen(FileHandle* opened = nullptr) {
        FileSystem& fs = systemFileSystem();
        FileHandle book = fs.open(dir.file("book.tbk"), Access::ReadWrite);
        if (opened) *opened = book;
        systemStreams().write("progress");
        fs.close(book);
        return dir.read("book.tbk");
    }
};

TEST_F(StandardHandles, AMissingHandleFailsTheWrite) {
    for (HANDLE missing : {HANDLE(nullptr), INVALID_HANDLE_VALUE}) {
        dir.write("book.tbk", "0123456789");
        SetStdHandle(STD_OUTPUT_HANDLE, missing);
        ASSERT_TRUE(ensureStandardStreams());
        EXPECT_EQ(writeWithTheBookOpen(), testing::bytesOf("0123456789"));
    }
}

TEST_F(StandardHandles, AStaleHandleIsDroppedBeforeABookCanTakeIt) {
    dir.write("book.tbk", "0123456789");
    // A value that was a handle once, as a parent may pass one that the child
    // does not own; the system hands it out again to the next file opened.
    HANDLE stale = CreateFileA(dir.file("other").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(stale, INVALID_HANDLE_VALUE);
    CloseHandle(stale);
    SetStdHandle(STD_OUTPUT_HANDLE, stale);
    ASSERT_TRUE(ensureStandardStreams());
    FileHandle book = 0;
    EXPECT_EQ(writeWithTheBookOpen(&book), testing::bytesOf("0123456789"));
    EXPECT_EQ(reinterpret_cast<HANDLE>(book), stale) << "the value was not handed out again";
}

}  // namespace
}  // namespace quillfader
