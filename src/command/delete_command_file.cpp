/*
 * Passes the deletion to ChannelFiles on the caller's table, handing on asRead for its check of
 * the file.
 */
#include "command/command_file.h"
#include "runtime/channel_files.h"

namespace quillfader {

void deleteCommandFile(ChannelTable& channels, const std::optional<FileStatus>& asRead,
                       Where where) {
    ChannelFiles(channels).remove(Text(commandFileName), asRead, where);
}

}  // namespace quillfader
