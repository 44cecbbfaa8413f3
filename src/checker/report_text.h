// The checker's reports as text for standard output: what a run would do and
// how it would end, once, and what named books still hold. Every byte that
// comes from a file is made visible first.
#pragma once

#include <string>
#include <vector>

#include "checker/dry_run.h"

namespace quillfader {

// The error's text and number, and what the system said of a refusal behind
// it (a systemCode, 0 for none).
std::string errorWithNumber(int error, int systemCode);
// The error's text and number, with what else is known of it.
std::string errorWithNote(int error, const std::string& note);

// With `list`, each script's marker offset and length on a line of its own;
// `causes`, already printable, follow the end they explain.
std::string dryRunText(const DryRun& run, bool list, const std::vector<std::string>& causes = {});

// Nothing for a book that could not be scanned: bookFailure tells that.
std::string bookText(const BookCheck& book, bool list);
// Empty when the book was scanned; else the file and why the check could not
// read it, for standard error.
std::string bookFailure(const BookCheck& book);

}  // namespace quillfader
