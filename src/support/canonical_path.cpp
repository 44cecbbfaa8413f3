#include "support/canonical_path.h"

#include <algorithm>
#include <cctype>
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

std::vector<std::string> splitParts(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || isSeparator(path[i])) {
            if (i > start) parts.emplace_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

}  // namespace

CanonicalName canonicalPath(const Text& name, FileSystem& fs, Where where) {
    const PathRules rules = fs.pathRules();
    std::string_view rest = name;
    std::string prefix;
    char drive = 0;
    bool drivePrefix = name.size() >= 2 && name[1] == ':';
    if (!rules.driveLetters) {
        // No drive letters here: a drive prefix names a drive that does not exist.
        if (drivePrefix) throw RunError(err::DeviceUnavailable, where);
    } else {
        if (drivePrefix) {
            drive = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
            rest.remove_prefix(2);
        } else {
            auto current = fs.currentDrive();
            if (!current) throw RunError(err::DeviceUnavailable, where);
            drive = *current;
        }
        prefix = {drive, ':'};
    }

    std::vector<std::string> parts;
    if (rest.empty() || !isSeparator(rest.front())) {
        auto current = fs.currentDirectory(drive);
        if (!current) throw RunError(err::DeviceUnavailable, where);
        parts = splitParts(std::string_view(*current).substr(prefix.size()));
    }

    // The name rules look at the name as given, never at the parts of the
    // current directory.
    for (unsigned char c : rest)
        if (isForbidden(c)) throw RunError(err::BadFileName, where);
    for (std::string part : splitParts(rest)) {
        if (part == ".") continue;
        if (part == "..") {
            if (parts.empty()) throw RunError(err::BadFileName, where);
            parts.pop_back();
            continue;
        }
        if (part.front() == '.' || std::count(part.begin(), part.end(), '.') > 1)
            throw RunError(err::BadFileName, where);
        if (rules.driveLetters)
            for (char& c : part)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        parts.push_back(std::move(part));
    }

    CanonicalName result;
    auto lastSeparator = std::find_if(rest.rbegin(), rest.rend(), isSeparator);
    std::string_view lastPart(lastSeparator.base(), rest.end());
    result.wildcard = lastPart.find_first_of("*?") != std::string_view::npos;
    result.path = prefix;
    for (const std::string& part : parts) result.path.append(1, rules.separator).append(part);
    if (parts.empty()) result.path.append(1, rules.separator);
    if (result.path.size() > fs.maxPathLength()) throw RunError(err::BadFileName, where);
    return result;
}

}  // namespace quillfader
