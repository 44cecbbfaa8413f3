#include "command/command_file.h"

namespace quillfader {

void deleteCommandFile(ChannelTable& channels, Where where) {
    channels.remove(Text(commandFileName), where);
}

}  // namespace quillfader
