// Why a run would end where it does, as far as the folder shows: what is
// wrong with the command file's first line, a near name beside a missing
// command file, names that the run cuts, and a book that an earlier run
// began.
#pragma once

#include <string>
#include <vector>

#include "checker/dry_run.h"
#include "platform/file_system.h"

namespace quillfader {

// Printable lines, none when nothing is known. Reads the command file again
// through `fs` and asks for the status of a few names beside it; opens
// nothing for writing.
std::vector<std::string> likelyCauses(FileSystem& fs, const DryRun& run);

}  // namespace quillfader
