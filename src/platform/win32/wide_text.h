// Names and texts between the program's bytes (the ANSI code page, as the
// first pass writes them) and the wide strings of the Windows API.
#pragma once

#include <string>

namespace quillfader {

std::wstring wideFromBytes(const std::string& bytes);
std::string bytesFromWide(const std::wstring& wide);

}  // namespace quillfader
