// The FileSystem of the system the program is built for.
#pragma once

#ifdef _WIN32
#include "platform/win32_file_system.h"
namespace quillfader {
using NativeFileSystem = Win32FileSystem;
}
#else
#include "platform/posix_file_system.h"
namespace quillfader {
using NativeFileSystem = PosixFileSystem;
}
#endif
