// What a run started in the current folder would do, found by playing the
// run's own steps without writing: over a file system that asks the system
// whether each of the run's calls would be granted, opens the target book
// for reading only, and lays each find's patch over the bytes in memory.
// Also the tagged scripts that named books still hold.
#pragma once

#include <cstdint>
#include <vector>

#include "command/command_file.h"
#include "platform/file_system.h"

namespace quillfader {

struct ScriptFound {
    std::int64_t marker;  // the offset of the marker's first byte
    int length;
    bool operator==(const ScriptFound&) const = default;
};

enum class RunEnd {
    Silent,       // the counts agree: the run ends on its progress line
    ErrorScreen,  // the error screen, showing `errorText`
    Failure,      // the failure report of `error`
};

struct DryRun {
    bool commandFileRead = false;  // read and checked: the run goes on to the book
    CommandFile command;
    bool targetOpened = false;
    bool targetCreated = false;  // missing: the run creates it empty
    std::uint64_t targetSize = 0;
    std::uint64_t sizeAfter = 0;       // grown by patches that run past its end
    std::vector<ScriptFound> scripts;  // in the order the run finds them
    // Those of them wholly written before the run ends; fewer than found only
    // when a write fails.
    std::size_t patched = 0;
    RunEnd end = RunEnd::Silent;
    Text errorText;  // a carriage return between its rows, as the screen takes it
    int error = 0;
    // The system's code for the refusal behind `error`, 0 when none is.
    int systemCode = 0;
    bool bookHeld = false;  // `error` is the refusal of the lock another holds
    Text file;              // the one the end is about: the command file or the book
};

// Reads through `fs` only, and never opens a file for writing.
DryRun dryRun(FileSystem& fs);

struct BookCheck {
    Text name;
    std::uint64_t size = 0;
    std::vector<ScriptFound> scripts;  // what a run without a message would patch
    int error = 0;                     // the book could not be scanned
    int systemCode = 0;                // as in DryRun
};

BookCheck checkBook(FileSystem& fs, const Text& name);

}  // namespace quillfader
