// The checker's reports as text: lines for standard output, and the one-line
// message for standard error that names the file it is about.
#pragma once

#include <string>

#include "checker/dry_run.h"

namespace quillfader {

// With `list`, each script's marker offset and length on a line of its own.
std::string dryRunText(const DryRun& run, bool list);
// Empty when the run ends silently.
std::string dryRunProblem(const DryRun& run);

std::string bookText(const BookCheck& book, bool list);
// Empty when the book was scanned and holds no tagged script.
std::string bookProblem(const BookCheck& book);

}  // namespace quillfader
