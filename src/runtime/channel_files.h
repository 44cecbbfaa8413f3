// What the run asks of the files behind its channels besides their bytes:
// what they are, syncs, their extent and size, disk space set aside, the lock
// that keeps other runs off, and the deletion of a file by name.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/file_system.h"
#include "runtime/channel_table.h"
#include "runtime/run_error.h"
#include "runtime/text.h"

namespace quillfader {

class ChannelFiles {
  public:
    explicit ChannelFiles(ChannelTable& channels)
        : channels_(channels), fs_(channels.fileSystem()) {}

    // The channel's file as it is now.
    FileStatus status(int number, Where where = Where::current());
    // The file a name leads to now; nothing when it leads to none.
    std::optional<FileIdentity> identityOf(const Text& name, Where where = Where::current());
    // Forces the channel's written bytes onto the disk.
    void sync(int number, Where where = Where::current());
    // Forces them onto the disk with no more metadata than reading them needs.
    void syncData(int number, Where where = Where::current());
    FileExtent extent(int number, Where where = Where::current());
    std::uint64_t size(int number, Where where = Where::current());
    // Room on the disk for the bytes from the 0-based offset; error 61 when
    // there is none.
    void reserve(int number, std::int64_t offset, std::int64_t size,
                 Where where = Where::current());
    // The furthest end of file that a write may reach; the largest value
    // when there is no limit.
    std::uint64_t fileSizeLimit() const { return fs_.fileSizeLimit().value_or(UINT64_MAX); }
    // Keeps every other run off the file while the channel is open; error 70
    // when another run holds it.
    void lock(int number, Where where = Where::current());

    // Deletes a file that no channel holds: 53 when there is no such regular
    // file, 55 while a channel holds it, 75 when it is read-only or the
    // deletion is denied. With `asRead`, only that file unchanged: 75 when
    // the name leads to another, or the file has changed since.
    void remove(const Text& name, const std::optional<FileStatus>& asRead = {},
                Where where = Where::current());

  private:
    ChannelTable& channels_;
    FileSystem& fs_;
};

}  // namespace quillfader
