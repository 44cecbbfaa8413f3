// Turning a file name from the command file into the one absolute path that
// the channels open and compare.
#pragma once

#include "platform/file_system.h"
#include "runtime/text.h"

namespace quillfader {

struct CanonicalName {
    Text path;              // for telling names apart: one file, one path
    Text absolute;          // the name as given made absolute, for the file system
    bool wildcard = false;  // "*" or "?" in the last part of the name
};

// Errors 64 (a name against the rules, or a path too long), 68 (a drive
// letter, or no current directory to resolve a relative name) and 76 (a
// wildcard in the name of a network share). Where names do not tell letter
// case apart, the path is upper-cased and the absolute name keeps the case of
// the name and of the current directory, so that a file created keeps the
// spelling it was given.
CanonicalName canonicalPath(const Text& name, FileSystem& fs, Where where = Where::current());

}  // namespace quillfader
