// The job order that the first pass leaves in the current directory, and its
// removal once the book has been patched.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/channel_table.h"

namespace quillfader {

inline constexpr std::string_view commandFileName = "!!!!!!!!.!!C";

struct CommandFile {
    Text OldName;  // only compared with NewName, never opened
    Text NewName;  // the book to patch in place
    std::int32_t TaggedObjs = 0;
    Text Message;  // stamped into every blanked script; empty for none
    // The file the values came from, as it was read: the only one the run
    // may delete.
    std::optional<FileStatus> asRead;
};

enum class CommandFileStatus {
    Ok,         // the channel is closed again
    BadHeader,  // the first line is not the header; the channel stays open
    SameNames,  // OldName equals NewName; the channel stays open
};

// Reads the command file on channel 1 into the record. Every other outcome
// is a RunError.
CommandFileStatus readCommandFile(ChannelTable& channels, CommandFile& record,
                                  Where where = Where::current());

// Deletes the command file: 53 when there is no such regular file, 55 while a
// channel holds it, 75 when it is read-only or the deletion is denied. With
// the file it was read from, 75 also when the name now leads to another
// file, or that one has changed since.
void deleteCommandFile(ChannelTable& channels, const std::optional<FileStatus>& asRead = {},
                       Where where = Where::current());

}  // namespace quillfader
