#include "runtime/channel_files.h"

#include "runtime/file_system_errors.h"

namespace quillfader {

FileStatus ChannelFiles::status(int number, Where where) {
    const FileHandle handle = channels_.handle(number, false, where);
    return callFileSystem([&] { return fs_.handleStatus(handle); }, where);
}

std::optional<FileIdentity> ChannelFiles::identityOf(const Text& name, Where where) {
    auto status = fs_.status(channels_.canonicalPath(name, where).absolute);
    if (!status) return std::nullopt;
    return status->identity;
}

void ChannelFiles::sync(int number, Where where) {
    const FileHandle handle = channels_.handle(number, false, where);
    callFileSystem([&] { fs_.sync(handle); }, where);
}

void ChannelFiles::syncData(int number, Where where) {
    const FileHandle handle = channels_.handle(number, false, where);
    callFileSystem([&] { fs_.syncData(handle); }, where);
}

FileExtent ChannelFiles::extent(int number, Where where) {
    const FileHandle handle = channels_.handle(number, true, where);
    return callFileSystem([&] { return fs_.extent(handle); }, where);
}

std::uint64_t ChannelFiles::size(int number, Where where) {
    const FileHandle handle = channels_.handle(number, true, where);
    return callFileSystem([&] { return fs_.size(handle); }, where);
}

void ChannelFiles::reserve(int number, std::int64_t offset, std::int64_t size, Where where) {
    const FileHandle handle = channels_.handle(number, true, where);
    callFileSystem(
        [&] {
            fs_.reserve(handle, static_cast<std::uint64_t>(offset),
                        static_cast<std::uint64_t>(size));
        },
        where);
}

void ChannelFiles::lock(int number, Where where) {
    const FileHandle handle = channels_.handle(number, true, where);
    callFileSystem([&] { fs_.lockExclusive(handle); }, where);
}

void ChannelFiles::remove(const Text& name, const std::optional<FileStatus>& asRead, Where where) {
    CanonicalName canonical = channels_.canonicalPath(name, where);
    const Text& path = canonical.absolute;
    auto status = fs_.status(path);
    if (!status || !status->regular) throw RunError(err::FileNotFound, where);
    if (channels_.isPathOpen(canonical.path)) throw RunError(err::FileAlreadyOpen, where);
    // A file without write permission stands for the read-only mark, which
    // refuses the deletion even where the system would allow it.
    if (!status->writable) throw RunError(err::PathFileAccessError, where);
    // Another job's file in its place is not this run's to delete.
    if (asRead && !status->sameVersion(*asRead)) throw RunError(err::PathFileAccessError, where);
    try {
        fs_.remove(path);
    } catch (const FsFailure& failure) {
        throw RunError(
            failure.fault == FsFault::AccessDenied ? err::PathFileAccessError : err::FileNotFound,
            failure.systemCode, where);
    }
}

}  // namespace quillfader
