#include "runtime/channel_table.h"

#include <algorithm>
#include <new>
#include <optional>
#include <utility>

#include "runtime/file_system_errors.h"

namespace quillfader {

namespace {

Access weaker(Access access) {
    return access == Access::ReadWrite ? Access::WriteOnly : Access::ReadOnly;
}

// Bytes moved from `position` on, short of the byte that would carry the
// position past its largest value.
std::size_t withinPositions(std::int64_t position, std::size_t moved) {
    return static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(moved), channelReach - position));
}

// Runs a transfer under the refusal mapping, keeping what a refused one moved.
template <class Transfer>
std::size_t transferred(Transfer&& transfer, std::int64_t position, std::size_t& done,
                        Where where) {
    return callFileSystem(
        [&] {
            try {
                return transfer();
            } catch (const FsFailure& failure) {
                done = withinPositions(position, failure.transferred);
                throw;
            }
        },
        where);
}

}  // namespace

struct ChannelTable::Channel {
    ChannelMode mode = ChannelMode::Byte;
    FileHandle handle = 0;
    std::int64_t position = 0;  // 0-based offset of the next byte
    bool atEnd = false;         // raised only by a short read
    Text path;                  // canonical
    FileIdentity identity;
    std::optional<LineReader> lines;  // line-reading mode only
};

std::int32_t positionOf(std::int64_t offset, Where where) {
    if (offset < 0 || offset >= channelReach) throw RunError(err::BadRecordNumber, where);
    return static_cast<std::int32_t>(offset + 1);
}

ChannelTable::ChannelTable(FileSystem& fs) : fs_(fs) {}

ChannelTable::~ChannelTable() {
    for (auto& channel : channels_)
        if (channel) closeQuietly(channel->handle);
}

// For a handle given up because of another error, which is the one reported.
void ChannelTable::closeQuietly(FileHandle handle) {
    try {
        fs_.close(handle);
    } catch (const FsFailure&) {
    }
}

CanonicalName ChannelTable::canonicalPath(const Text& name, Where where) const {
    return quillfader::canonicalPath(name, fs_, where);
}

void ChannelTable::open(int number, const Text& name, ChannelMode mode, Where where) {
    if (name.empty()) throw RunError(err::BadFileNameOrNumber, where);
    CanonicalName canonical = canonicalPath(name, where);
    if (canonical.wildcard) throw RunError(err::BadFileName, where);
    if (number < 1 || number > maxChannel) throw RunError(err::BadFileNameOrNumber, where);
    if (channels_[number]) throw RunError(err::FileAlreadyOpen, where);

    FileHandle handle = mode == ChannelMode::Byte ? openByteMode(canonical.absolute, where)
                                                  : openLineMode(canonical.absolute, where);
    try {
        auto channel = std::make_unique<Channel>();
        channel->mode = mode;
        channel->handle = handle;
        channel->path = std::move(canonical.path);
        channel->identity = fs_.identity(handle);
        if (mode == ChannelMode::LineReading) channel->lines.emplace(fs_, handle);
        channels_[number] = std::move(channel);
    } catch (const std::bad_alloc&) {
        closeQuietly(handle);
        throw RunError(err::OutOfMemory, where);
    } catch (const FsFailure& failure) {
        closeQuietly(handle);
        throw RunError(faultError(failure.fault), failure.systemCode, where);
    }
}

// Read-write first, then weaker access; a missing file is created empty.
FileHandle ChannelTable::openByteMode(const Text& path, Where where) {
    Access access = Access::ReadWrite;
    bool created = false;
    for (;;) {
        try {
            return fs_.open(path, access);
        } catch (const FsFailure& failure) {
            if (failure.fault == FsFault::FileMissing && !created) {
                createEmpty(path, where);
                created = true;
            } else if (failure.fault == FsFault::AccessDenied && access != Access::ReadOnly) {
                access = weaker(access);
            } else {
                throw RunError(openError(failure.fault), failure.systemCode, where);
            }
        }
    }
}

void ChannelTable::createEmpty(const Text& path, Where where) {
    try {
        fs_.close(fs_.create(path));
    } catch (const FsFailure& refusal) {
        throw RunError(createError(refusal.fault), refusal.systemCode, where);
    }
}

FileHandle ChannelTable::openLineMode(const Text& path, Where where) {
    try {
        return fs_.open(path, Access::ReadOnly);
    } catch (const FsFailure& failure) {
        throw RunError(openError(failure.fault), failure.systemCode, where);
    }
}

void ChannelTable::close(int number, Where where) {
    if (number < 1 || number > maxChannel || !channels_[number]) return;
    std::unique_ptr<Channel> closing = std::move(channels_[number]);
    callFileSystem([&] { fs_.close(closing->handle); }, where);
}

void ChannelTable::closeAll(Where where) {
    for (int number = 1; number <= maxChannel; ++number) close(number, where);
}

bool ChannelTable::isPathOpen(const Text& canonical) const {
    auto status = fs_.status(canonical);
    for (const auto& channel : channels_) {
        if (!channel) continue;
        if (channel->path == canonical) return true;
        if (status && status->identity == channel->identity) return true;
    }
    return false;
}

const ChannelTable::Channel& ChannelTable::channel(int number, Where where) const {
    if (number < 1 || number > maxChannel || !channels_[number])
        throw RunError(err::BadFileNameOrNumber, where);
    return *channels_[number];
}

ChannelTable::Channel& ChannelTable::channel(int number, Where where) {
    return const_cast<Channel&>(std::as_const(*this).channel(number, where));
}

ChannelTable::Channel& ChannelTable::byteChannel(int number, Where where) {
    Channel& found = channel(number, where);
    if (found.mode != ChannelMode::Byte) throw RunError(err::BadFileMode, where);
    return found;
}

void ChannelTable::readNext(int number, std::span<std::uint8_t> buffer, Where where) {
    std::size_t done = 0;
    readNext(number, buffer, done, where);
}

void ChannelTable::writeAt(int number, std::int32_t position, std::span<const std::uint8_t> bytes,
                           Where where) {
    std::size_t done = 0;
    writeAt(number, position, bytes, done, where);
}

void ChannelTable::readNext(int number, std::span<std::uint8_t> buffer, std::size_t& done,
                            Where where) {
    done = 0;
    Channel& ch = byteChannel(number, where);
    if (buffer.empty()) return;
    std::size_t got = transferred(
        [&] { return fs_.readAt(ch.handle, static_cast<std::uint64_t>(ch.position), buffer); },
        ch.position, done, where);
    done = withinPositions(ch.position, got);
    std::int64_t after = ch.position + static_cast<std::int64_t>(got);
    if (after > channelReach) throw RunError(err::BadRecordNumber, where);
    ch.position = after;
    ch.atEnd = got < buffer.size();
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(got), buffer.end(), 0);
}

void ChannelTable::writeAt(int number, std::int32_t position, std::span<const std::uint8_t> bytes,
                           std::size_t& done, Where where) {
    done = 0;
    if (position <= 0) throw RunError(err::BadRecordNumber, where);
    Channel& ch = byteChannel(number, where);
    if (bytes.empty()) return;
    ch.position = position - 1;
    // Nothing from the byte that would carry the position past its largest
    // value on reaches the file.
    const auto room = bytes.first(withinPositions(ch.position, bytes.size()));
    int systemCode = 0;  // the system's cause of a full disk, when it gave one
    done = transferred(
        [&] {
            try {
                return fs_.writeAt(ch.handle, static_cast<std::uint64_t>(ch.position), room);
            } catch (const FsFailure& failure) {
                if (failure.fault != FsFault::NoSpace) throw;
                systemCode = failure.systemCode;
                return failure.transferred;
            }
        },
        ch.position, done, where);
    if (done < room.size()) {
        // The disk took no more: the bytes written stay, the channel goes.
        closeQuietly(channels_[number]->handle);
        channels_[number].reset();
        throw RunError(err::DiskFull, systemCode, where);
    }
    if (room.size() < bytes.size()) throw RunError(err::BadRecordNumber, where);
    ch.position += static_cast<std::int64_t>(done);
    ch.atEnd = false;
}

void ChannelTable::setPosition(int number, std::int32_t position, Where where) {
    Channel& ch = channel(number, where);
    if (position <= 0) throw RunError(err::BadRecordNumber, where);
    ch.position = position - 1;
    ch.atEnd = false;
}

std::int32_t ChannelTable::lastPosition(int number, Where where) const {
    return static_cast<std::int32_t>(channel(number, where).position);
}

bool ChannelTable::atEnd(int number, Where where) const {
    return channel(number, where).atEnd;
}

FileIdentity ChannelTable::identity(int number, Where where) const {
    return channel(number, where).identity;
}

FileHandle ChannelTable::handle(int number, bool byteMode, Where where) {
    return (byteMode ? byteChannel(number, where) : channel(number, where)).handle;
}

LineReader& ChannelTable::lines(int number, Where where) {
    Channel& found = channel(number, where);
    if (!found.lines) throw RunError(err::BadFileMode, where);
    return *found.lines;
}

bool ChannelTable::atEndOfLines(int number, Where where) {
    return lines(number, where).atEnd(where);
}

Text ChannelTable::readLine(int number, Where where) {
    return lines(number, where).readLine(where);
}

}  // namespace quillfader
