// Reads a program's version resource the way Explorer's Properties > Details
// does, and checks it against the project version given on the command line.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::wstring widen(const char* text) {
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fputs("usage: version_resource_test PROGRAM MAJOR MINOR PATCH VERSION\n", stderr);
        return 2;
    }
    std::wstring program = widen(argv[1]);
    DWORD ignored = 0;
    std::vector<char> block(GetFileVersionInfoSizeW(program.c_str(), &ignored));
    if (block.empty() ||
        !GetFileVersionInfoW(program.c_str(), 0, static_cast<DWORD>(block.size()), block.data())) {
        std::fprintf(stderr, "%s has no version resource\n", argv[1]);
        return 1;
    }
    int failures = 0;

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    DWORD high = MAKELONG(std::stoi(argv[3]), std::stoi(argv[2]));
    DWORD low = MAKELONG(0, std::stoi(argv[4]));
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &size) ||
        fixed->dwFileVersionMS != high || fixed->dwFileVersionLS != low ||
        fixed->dwProductVersionMS != high || fixed->dwProductVersionLS != low) {
        std::fputs("the fixed file and product versions differ\n", stderr);
        ++failures;
    }

    struct Expected {
        const wchar_t* name;
        std::wstring value;  // empty: shown, not compared
    };
    const Expected fields[] = {
        {L"ProductName", L"quillfader"},  {L"ProductVersion", widen(argv[5])},
        {L"FileVersion", widen(argv[5])}, {L"FileDescription", L""},
        {L"LegalCopyright", L""},         {L"OriginalFilename", L""},
    };
    for (const auto& field : fields) {
        std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + field.name;
        wchar_t* value = nullptr;
        if (!VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &size) ||
            size == 0) {
            std::fprintf(stderr, "%ls is missing\n", field.name);
            ++failures;
            continue;
        }
        std::printf("%ls: %ls\n", field.name, value);
        if (!field.value.empty() && field.value != value) {
            std::fprintf(stderr, "%ls is not %ls\n", field.name, field.value.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
