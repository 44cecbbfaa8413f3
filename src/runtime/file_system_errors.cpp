#include "runtime/file_system_errors.h"

namespace quillfader {

int faultError(FsFault fault) {
    switch (fault) {
        case FsFault::SharingViolation:
        case FsFault::WriteProtected:
            return err::PermissionDenied;
        case FsFault::NoDevice:
            return err::DeviceUnavailable;
        case FsFault::DeviceIo:
            return err::DeviceIoError;
        case FsFault::WriteFault:
            return err::DeviceFault;
        case FsFault::NotReady:
            return err::DiskNotReady;
        case FsFault::MediaError:
            return err::DiskMediaError;
        case FsFault::NameTooLong:
            return err::BadFileName;
        case FsFault::BadOffset:
            return err::BadRecordNumber;
        case FsFault::NoSpace:
            return err::DiskFull;
        case FsFault::DirectoryMissing:
            return err::PathNotFound;
        case FsFault::FileMissing:
        case FsFault::AccessDenied:
        case FsFault::DirectoryFull:
        case FsFault::NotRegularFile:
        case FsFault::Other:
            return err::PathFileAccessError;
    }
    return err::PathFileAccessError;  // every fault has its case above
}

int openError(FsFault fault) {
    return fault == FsFault::FileMissing ? err::FileNotFound : faultError(fault);
}

int createError(FsFault fault) {
    return fault == FsFault::DirectoryFull ? err::TooManyFiles : openError(fault);
}

}  // namespace quillfader
