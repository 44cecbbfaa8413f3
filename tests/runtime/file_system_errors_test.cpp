/*
 * Checks how file system faults become run error numbers, and that callFileSystem raises them. The
 * number can depend on what was being attempted, so each fault is looked up for a general call, an
 * open and a create. An FsFailure thrown inside the wrapped call comes out as a RunError with the
 * mapped number and the system's own code.
 */
#include "runtime/file_system_errors.h"

#include <gtest/gtest.h>

#include "helpers/test_helpers.h"

namespace quillfader {
namespace {

using testing::errorOf;

TEST(FileSystemErrors, EachFaultHasItsError) {
    struct Row {
        FsFault fault;
        int error, onOpen, onCreate;
    };
    // Just two faults depend on the operation: FileMissing is 75 in general but 53 when opening or
    // creating, and DirectoryFull is 67 only when creating.
    const Row rows[] = {
        {FsFault::FileMissing, 75, 53, 53},    {FsFault::DirectoryMissing, 76, 76, 76},
        {FsFault::AccessDenied, 75, 75, 75},   {FsFault::SharingViolation, 70, 70, 70},
        {FsFault::WriteProtected, 70, 70, 70}, {FsFault::DirectoryFull, 75, 75, 67},
        {FsFault::NameTooLong, 64, 64, 64},    {FsFault::NotRegularFile, 75, 75, 75},
        {FsFault::BadOffset, 63, 63, 63},      {FsFault::DeviceIo, 57, 57, 57},
        {FsFault::NoDevice, 68, 68, 68},       {FsFault::WriteFault, 25, 25, 25},
        {FsFault::NotReady, 71, 71, 71},       {FsFault::MediaError, 72, 72, 72},
        {FsFault::NoSpace, 61, 61, 61},        {FsFault::Other, 75, 75, 75},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.fault));
        EXPECT_EQ(faultError(row.fault), row.error);
        EXPECT_EQ(openError(row.fault), row.onOpen);
        EXPECT_EQ(createError(row.fault), row.onCreate);
    }
}

TEST(FileSystemErrors, CallFileSystemRaisesTheRefusalAsItsError) {
    // A call that succeeds has its result handed through unchanged.
    EXPECT_EQ(callFileSystem([] { return 7; }, Where::current()), 7);
    EXPECT_EQ(errorOf([] {
                  callFileSystem([]() -> int { throw FsFailure{FsFault::NotReady}; },
                                 Where::current());
              }),
              71);
    // The system's code for the cause goes with the error.
    try {
        // The fault supplies the number 75, while 24 passes through untouched as the system code.
        callFileSystem([]() -> int { throw FsFailure{FsFault::Other, 0, 24}; }, Where::current());
        ADD_FAILURE() << "nothing raised";
    } catch (const RunError& error) {
        EXPECT_EQ(error.number(), 75);
        EXPECT_EQ(error.systemCode(), 24);
    }
}

}  // namespace
}  // namespace quillfader
