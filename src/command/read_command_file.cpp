/*
 * Reads the command file line by line into the record, each Key recognising its line and cutting
 * out the value. The header is tested first, the names are compared after the last line, and only
 * a file that passes both has its status recorded and its channel closed. The record is filled on
 * the way, so after an early return or an error it may hold some values.
 */
#include "command/command_file.h"

#include <string_view>

#include "runtime/channel_files.h"
#include "runtime/numbers.h"
#include "runtime/run_channels.h"

namespace quillfader {
namespace {

constexpr int valueBytes = 999;

// A line's key: its first bytes, which the value follows.
struct Key {
    std::string_view text;
    bool opens(const Text& line, Where where) const {
        return textEquals(takeFirst(line, length(), where), Text(text));
    }
    // The bytes after the key, at most valueBytes of them.
    Text value(const Text& line, Where where) const {
        // Positions count from 1: "OldName=" has 8 bytes, so its value starts at 9.
        return takeFrom(line, length() + 1, valueBytes, where);
    }
    int length() const { return static_cast<int>(text.size()); }
};

constexpr Key oldName{"OldName="};
constexpr Key newName{"NewName="};
constexpr Key taggedObjs{"TaggedObjs="};
constexpr Key message{"Message="};

Text nameValue(const Key& key, const Text& line, Where where) {
    return trimLeadingBlanks(trimTrailingBlanks(key.value(line, where), where), where);
}

}  // namespace

CommandFileStatus readCommandFile(ChannelTable& channels, CommandFile& record, Where where) {
    channels.open(commandChannel, Text(commandFileName), ChannelMode::LineReading, where);
    if (!textEquals(channels.readLine(commandChannel, where), "[Quillfader]"))
        return CommandFileStatus::BadHeader;

    // Keys may come in any order, a repeated key keeps its last value, and a line with no known
    // key is skipped.
    while (!channels.atEndOfLines(commandChannel, where)) {
        Text line = channels.readLine(commandChannel, where);
        if (oldName.opens(line, where)) {
            record.OldName = nameValue(oldName, line, where);
        } else if (newName.opens(line, where)) {
            record.NewName = nameValue(newName, line, where);
        } else if (taggedObjs.opens(line, where)) {
            record.TaggedObjs =
                roundToInt32(readNumber(taggedObjs.value(line, where), where), where);
        } else if (message.opens(line, where)) {
            record.Message = nameValue(message, line, where);
        }
    }
    // Names that are both absent are both empty, and so end here too.
    if (textEquals(record.OldName, record.NewName)) return CommandFileStatus::SameNames;
    // The file the channel read, through its handle, as it stands once read.
    record.asRead = ChannelFiles(channels).status(commandChannel, where);
    // Closed only after the status was taken, since that goes through the open channel.
    channels.close(commandChannel, where);
    return CommandFileStatus::Ok;
}

}  // namespace quillfader
