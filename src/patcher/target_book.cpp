#include "patcher/target_book.h"
#include "runtime/channel_files.h"

namespace quillfader {

void openTargetBook(ChannelTable& channels, const Text& name, Where where) {
    channels.open(scanChannel, name, ChannelMode::Byte, where);
    channels.open(blankChannel, name, ChannelMode::Byte, where);
    if (channels.identity(scanChannel, where) != channels.identity(blankChannel, where))
        throw RunError(err::PathFileAccessError, where);
}

void confirmTargetBook(ChannelTable& channels, const Text& name, std::uint64_t size, Where where) {
    ChannelFiles files(channels);
    if (files.identityOf(name, where) != channels.identity(blankChannel, where) ||
        files.extent(blankChannel, where).size != size)
        throw RunError(err::PathFileAccessError, where);
}

}  // namespace quillfader
