// Turning a file name from the command file into the one absolute path that
// the channels open and compare.
#pragma once

#include "platform/file_system.h"
#include "support/text.h"

namespace quillfader {

struct CanonicalName {
    Text path;
    bool wildcard = false;  // "*" or "?" in the last part of the name
};

// Errors 64 (a name against the rules, or a path too long) and 68 (a drive
// letter, or no current directory to resolve a relative name).
CanonicalName canonicalPath(const Text& name, FileSystem& fs, Where where = Where::current());

}  // namespace quillfader
