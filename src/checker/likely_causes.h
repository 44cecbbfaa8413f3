// Why a run would end where it does, as far as the folder shows: what is
// wrong with the command file's first line, a near name beside a missing
// command file or book, names that the run cuts, a book that an earlier run
// began, and the fix for a book or command file that may only be read or a
// book that is no tagged book.
#pragma once

#include <string>
#include <vector>

#include "checker/dry_run.h"
#include "platform/file_system.h"

namespace quillfader {

// Printable lines, none when nothing is known. Reads the command file and
// the book's head again through `fs`, and asks for the names in their folder
// and the status of a few; opens nothing for writing.
std::vector<std::string> likelyCauses(FileSystem& fs, const DryRun& run);

}  // namespace quillfader
