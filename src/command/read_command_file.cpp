#include "command/command_file.h"

#include "support/numbers.h"

namespace quillfader {
namespace {

constexpr int channelNumber = 1;
constexpr int valueBytes = 999;

Text nameValue(const Text& line, Where where) {
    return trimLeadingBlanks(trimTrailingBlanks(takeFrom(line, 9, valueBytes, where), where),
                             where);
}

}  // namespace

CommandFileStatus readCommandFile(ChannelTable& channels, CommandFile& record, Where where) {
    channels.open(channelNumber, Text(commandFileName), ChannelMode::LineReading, where);
    if (!textEquals(channels.readLine(channelNumber, where), "[Quillfader]"))
        return CommandFileStatus::BadHeader;

    while (!channels.atEndOfLines(channelNumber, where)) {
        Text line = channels.readLine(channelNumber, where);
        Text key8 = takeFirst(line, 8, where);
        if (textEquals(key8, "OldName=")) {
            record.OldName = nameValue(line, where);
        } else if (textEquals(key8, "NewName=")) {
            record.NewName = nameValue(line, where);
        } else if (textEquals(takeFirst(line, 11, where), "TaggedObjs=")) {
            record.TaggedObjs =
                roundToInt32(readNumber(takeFrom(line, 12, valueBytes, where), where), where);
        } else if (textEquals(key8, "Message=")) {
            record.Message = nameValue(line, where);
        }
    }
    if (textEquals(record.OldName, record.NewName)) return CommandFileStatus::SameNames;
    channels.close(channelNumber, where);
    return CommandFileStatus::Ok;
}

}  // namespace quillfader
