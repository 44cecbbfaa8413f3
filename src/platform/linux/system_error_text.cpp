#include <cstring>
#include <string>

#include "platform/file_system.h"

namespace quillfader {
namespace {

// The GNU strerror_r gives its text back; the POSIX one fills the buffer.
[[maybe_unused]] std::string textOf(const char* given, const char*) {
    return given;
}
[[maybe_unused]] std::string textOf(int result, const char* buffer) {
    return result == 0 ? buffer : "";
}

}  // namespace

std::string systemErrorText(int code) {
    char buffer[256] = {};
    std::string text = textOf(::strerror_r(code, buffer, sizeof buffer), buffer);
    return text.empty() ? "error " + std::to_string(code) : text;
}

}  // namespace quillfader
