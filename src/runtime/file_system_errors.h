// The run error that each refusal of the file system raises.
#pragma once

#include "platform/file_system.h"
#include "runtime/run_error.h"

namespace quillfader {

// The error for a refusal that needs no step of its own.
int faultError(FsFault fault);
// The error for a refused open: a missing file is not found.
int openError(FsFault fault);
// The error for a refused creation: a folder that takes no further entry
// has too many files.
int createError(FsFault fault);

// Runs a file-system call, raising its refusal as the run error for it.
template <class Call>
auto callFileSystem(Call&& call, Where where) {
    try {
        return call();
    } catch (const FsFailure& failure) {
        throw RunError(faultError(failure.fault), failure.systemCode, where);
    }
}

}  // namespace quillfader
