#include "command/command_file.h"

#include "support/run_error.h"

namespace quillfader {

void deleteCommandFile(ChannelTable& channels, Where where) {
    CanonicalName name = channels.canonicalPath(Text(commandFileName), where);
    const Text& path = name.absolute;
    FileSystem& fs = channels.fileSystem();
    auto status = fs.status(path);
    if (!status || !status->regular) throw RunError(err::FileNotFound, where);
    if (channels.isPathOpen(name.path)) throw RunError(err::FileAlreadyOpen, where);
    // A file without write permission stands for the read-only mark, which
    // refuses the deletion even where the system would allow it.
    if (!status->writable) throw RunError(err::PathFileAccessError, where);
    try {
        fs.remove(path);
    } catch (const FsFailure& failure) {
        throw RunError(
            failure.fault == FsFault::AccessDenied ? err::PathFileAccessError : err::FileNotFound,
            where);
    }
}

}  // namespace quillfader
