#include "support/canonical_path.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "support/run_error.h"

namespace quillfader {
namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

bool isForbidden(unsigned char c) {
    return c < 0x20 ||
           std::string_view("\"+,:;<=>[]|").find(static_cast<char>(c)) != std::string_view::npos;
}

std::vector<std::string_view> splitParts(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || isSeparator(path[i])) {
            if (i > start) parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

}  // namespace

CanonicalName canonicalPath(const Text& name, FileSystem& fs, Where where) {
    // There are no drive letters here: a drive prefix names a drive that does
    // not exist.
    if (name.size() >= 2 && name[1] == ':') throw RunError(err::DeviceUnavailable, where);

    std::vector<std::string_view> parts;
    std::string directory;
    if (name.empty() || !isSeparator(name.front())) {
        auto current = fs.currentDirectory();
        if (!current) throw RunError(err::DeviceUnavailable, where);
        directory = std::move(*current);
        parts = splitParts(directory);
    }

    // The name rules look at the name as given, never at the parts of the
    // current directory.
    for (unsigned char c : name)
        if (isForbidden(c)) throw RunError(err::BadFileName, where);
    for (std::string_view part : splitParts(name)) {
        if (part == ".") continue;
        if (part == "..") {
            if (parts.empty()) throw RunError(err::BadFileName, where);
            parts.pop_back();
            continue;
        }
        if (part.front() == '.' || std::count(part.begin(), part.end(), '.') > 1)
            throw RunError(err::BadFileName, where);
        parts.push_back(part);
    }

    CanonicalName result;
    auto lastSeparator = std::find_if(name.rbegin(), name.rend(), isSeparator);
    std::string_view lastPart(lastSeparator.base(), name.end());
    result.wildcard = lastPart.find_first_of("*?") != std::string_view::npos;
    for (std::string_view part : parts) result.path.append(1, '/').append(part);
    if (result.path.empty()) result.path.assign(1, '/');
    if (result.path.size() > fs.maxPathLength()) throw RunError(err::BadFileName, where);
    return result;
}

}  // namespace quillfader
