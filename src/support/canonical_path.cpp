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

// Where a name starts: its drive (0 without drive letters), the drive's
// prefix in the canonical path, and the rest of the name.
struct NameStart {
    char drive = 0;
    std::string prefix;
    std::string_view rest;
};

NameStart startOf(const Text& name, FileSystem& fs, const PathRules& rules, Where where) {
    NameStart start{0, "", name};
    bool drivePrefix = name.size() >= 2 && name[1] == ':';
    if (!rules.driveLetters) {
        // No drive letters here: a drive prefix names a drive that does not exist.
        if (drivePrefix) throw RunError(err::DeviceUnavailable, where);
        return start;
    }
    if (drivePrefix) {
        start.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        start.rest.remove_prefix(2);
    } else {
        auto current = fs.currentDrive();
        if (!current) throw RunError(err::DeviceUnavailable, where);
        start.drive = *current;
    }
    start.prefix = {start.drive, ':'};
    return start;
}

// The parts of the current directory that a relative name begins from.
std::vector<std::string> startingParts(const NameStart& start, FileSystem& fs, Where where) {
    if (!start.rest.empty() && isSeparator(start.rest.front())) return {};
    auto current = fs.currentDirectory(start.drive);
    if (!current) throw RunError(err::DeviceUnavailable, where);
    return splitParts(std::string_view(*current).substr(start.prefix.size()));
}

// One part of the name as given, checked against the rules, onto the path.
void addPart(std::vector<std::string>& parts, std::string_view part, bool upperCase, Where where) {
    if (part == ".") return;
    if (part == "..") {
        if (parts.empty()) throw RunError(err::BadFileName, where);
        parts.pop_back();
        return;
    }
    if (part.front() == '.' || std::count(part.begin(), part.end(), '.') > 1)
        throw RunError(err::BadFileName, where);
    std::string kept(part);
    if (upperCase)
        for (char& c : kept)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    parts.push_back(std::move(kept));
}

bool lastPartHasWildcard(std::string_view name) {
    auto lastSeparator = std::find_if(name.rbegin(), name.rend(), isSeparator);
    std::string_view lastPart(lastSeparator.base(), name.end());
    return lastPart.find_first_of("*?") != std::string_view::npos;
}

Text joinedPath(const std::string& prefix, const std::vector<std::string>& parts, char separator) {
    Text path = prefix;
    for (const std::string& part : parts) path.append(1, separator).append(part);
    if (parts.empty()) path.append(1, separator);
    return path;
}

}  // namespace

CanonicalName canonicalPath(const Text& name, FileSystem& fs, Where where) {
    const PathRules rules = fs.pathRules();
    const NameStart start = startOf(name, fs, rules, where);
    std::vector<std::string> parts = startingParts(start, fs, where);
    // The name rules look at the name as given, never at the parts of the
    // current directory.
    for (unsigned char c : start.rest)
        if (isForbidden(c)) throw RunError(err::BadFileName, where);
    for (const std::string& part : splitParts(start.rest))
        addPart(parts, part, rules.driveLetters, where);

    CanonicalName result;
    result.path = joinedPath(start.prefix, parts, rules.separator);
    result.wildcard = lastPartHasWildcard(start.rest);
    if (result.path.size() > fs.maxPathLength()) throw RunError(err::BadFileName, where);
    return result;
}

}  // namespace quillfader
