#include <windows.h>

#include <initializer_list>

#include "platform/standard_descriptors.h"

namespace quillfader {

// A missing standard handle (none, or INVALID_HANDLE_VALUE) makes every
// write and read on it fail, so it cannot reach a file. A value that is no
// handle of this process, as a parent can pass one, could be given to the
// next file opened; it is dropped, so that the stream is missing instead.
bool ensureStandardStreams() {
    for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        HANDLE handle = GetStdHandle(which);
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE) continue;
        if (GetFileType(handle) == FILE_TYPE_UNKNOWN && GetLastError() == ERROR_INVALID_HANDLE)
            SetStdHandle(which, nullptr);
    }
    return true;
}

// Handles have no limit that a run could meet before its channels.
struct RunsOwnDescriptors::Held {};
RunsOwnDescriptors::RunsOwnDescriptors() = default;
RunsOwnDescriptors::~RunsOwnDescriptors() = default;

}  // namespace quillfader
