#include "command/command_file.h"

namespace quillfader {

void deleteCommandFile(ChannelTable& channels, const std::optional<FileStatus>& asRead,
                       Where where) {
    channels.remove(Text(commandFileName), asRead, where);
}

}  // namespace quillfader
