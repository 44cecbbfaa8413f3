#include <windows.h>

#include <string>

#include "platform/file_system.h"
#include "platform/win32/wide_text.h"

namespace quillfader {

std::string systemErrorText(int code) {
    wchar_t buffer[512] = {};
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, static_cast<DWORD>(code), 0, buffer,
                                  sizeof buffer / sizeof buffer[0], nullptr);
    // The system's texts end with a line break.
    while (length > 0 && (buffer[length - 1] == L'\n' || buffer[length - 1] == L'\r' ||
                          buffer[length - 1] == L' '))
        --length;
    if (length == 0) return "error " + std::to_string(code);
    return bytesFromWide(std::wstring(buffer, length));
}

}  // namespace quillfader
