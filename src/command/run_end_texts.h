// The texts a run ends on, on the error screen, when the command file is
// wrong or the count of the scripts patched differs from the one it gives.
// The run shows them and the checker tells them.
#pragma once

#include <cstdint>

#include "command/command_file.h"
#include "runtime/text.h"

namespace quillfader {

inline const char* const badHeaderText = "Invalid Quillfader Command File.";
inline const char* const sameNamesText = "The Source and Target file names MUST BE DIFFERENT.";
// Any error while the command file is read.
inline const char* const notLaunchedText = "This program was not launched from ToolBook.";

// The count patched, `modified`, is not the command file's TaggedObjs.
Text mismatchText(const CommandFile& command, std::int32_t modified);

}  // namespace quillfader
