#include "runtime/canonical_path.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <vector>

#include "runtime/run_error.h"

namespace quillfader {
namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

bool isForbidden(unsigned char c) {
    return c < 0x20 ||
           std::string_view("\"+,:;<=>[]|").find(static_cast<char>(c)) != std::string_view::npos;
}

bool hasWildcard(std::string_view text) {
    return text.find_first_of("*?") != std::string_view::npos;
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

// The length of the network share that begins the path (\\server\share),
// nothing when it begins with none. A share with a part missing is no share
// at all.
std::optional<std::size_t> shareLength(std::string_view path, Where where) {
    if (path.size() < 2 || !isSeparator(path[0]) || !isSeparator(path[1])) return std::nullopt;
    std::size_t server = path.find_first_of("/\\", 2);
    if (server == 2 || server == std::string_view::npos) throw RunError(err::BadFileName, where);
    std::size_t share = std::min(path.find_first_of("/\\", server + 1), path.size());
    if (share == server + 1) throw RunError(err::BadFileName, where);
    return share;
}

// The share that begins a name, checked: its names follow the rules of any
// other part, and a wildcard there, as in "\\?\", can name no share.
std::string checkedShare(std::string_view share, char separator, Where where) {
    for (unsigned char c : share.substr(2))
        if (isForbidden(c)) throw RunError(err::BadFileName, where);
    auto parts = splitParts(share);
    for (const std::string& part : parts)
        if (part.front() == '.') throw RunError(err::BadFileName, where);
    if (hasWildcard(share)) throw RunError(err::PathNotFound, where);
    return std::string(2, separator) + parts[0] + separator + parts[1];
}

// Where a name starts: its drive (0 without drive letters or on a share),
// the root it lies under in the path ("C:", "\\server\share" or nothing), the
// rest of the name, and whether that rest never goes on from a current
// directory.
struct NameStart {
    char drive = 0;
    std::string prefix;
    std::string_view rest;
    bool fromRoot = false;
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
    } else if (auto length = shareLength(name, where)) {
        start.prefix = checkedShare(start.rest.substr(0, *length), rules.separator, where);
        start.rest.remove_prefix(*length);
        start.fromRoot = true;
        return start;
    } else if (auto current = fs.currentDrive()) {
        start.drive = *current;
    } else {
        // Without a current drive the current directory may lie on a share.
        auto directory = fs.currentDirectory(0);
        std::optional<std::size_t> share;
        if (directory) share = shareLength(*directory, where);
        if (!share) throw RunError(err::DeviceUnavailable, where);
        start.prefix = directory->substr(0, *share);
        return start;
    }
    start.prefix = {start.drive, ':'};
    return start;
}

// The parts of the current directory that a relative name begins from.
std::vector<std::string> startingParts(const NameStart& start, FileSystem& fs, Where where) {
    if (start.fromRoot || (!start.rest.empty() && isSeparator(start.rest.front()))) return {};
    auto current = fs.currentDirectory(start.drive);
    if (!current) throw RunError(err::DeviceUnavailable, where);
    return splitParts(std::string_view(*current).substr(start.prefix.size()));
}

// One part of the name as given, checked against the rules, onto the path.
void addPart(std::vector<std::string>& parts, std::string_view part, Where where) {
    if (part == ".") return;
    if (part == "..") {
        if (parts.empty()) throw RunError(err::BadFileName, where);
        parts.pop_back();
        return;
    }
    if (part.front() == '.' || std::count(part.begin(), part.end(), '.') > 1)
        throw RunError(err::BadFileName, where);
    parts.emplace_back(part);
}

bool lastPartHasWildcard(std::string_view name) {
    auto lastSeparator = std::find_if(name.rbegin(), name.rend(), isSeparator);
    return hasWildcard(std::string_view(lastSeparator.base(), name.end()));
}

Text joinedPath(const std::string& prefix, const std::vector<std::string>& parts, char separator) {
    Text path = prefix;
    for (const std::string& part : parts) path.append(1, separator).append(part);
    if (parts.empty()) path.append(1, separator);
    return path;
}

Text upperCased(Text text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

CanonicalName canonicalPath(const Text& name, FileSystem& fs, Where where) {
    const PathRules rules = fs.pathRules();
    const NameStart start = startOf(name, fs, rules, where);
    // The parts as the file system spells them; the canonical path upper-cases
    // them where names do not tell letter case apart.
    std::vector<std::string> parts = startingParts(start, fs, where);
    // The name rules look at the name as given, never at the parts of the
    // current directory.
    for (unsigned char c : start.rest)
        if (isForbidden(c)) throw RunError(err::BadFileName, where);
    for (const std::string& part : splitParts(start.rest)) addPart(parts, part, where);

    CanonicalName result;
    result.absolute = joinedPath(start.prefix, parts, rules.separator);
    result.path = rules.driveLetters ? upperCased(result.absolute) : result.absolute;
    result.wildcard = lastPartHasWildcard(start.rest);
    if (result.path.size() > fs.maxPathLength()) throw RunError(err::BadFileName, where);
    return result;
}

}  // namespace quillfader
