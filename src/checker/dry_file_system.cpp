/*
 * Answers a run's file calls without changing the disk: reads go to the file system underneath and
 * get the patches laid over them, while writes, reservations, locks and deletions become questions
 * or bookkeeping. Handles are numbers of its own, each leading to an entry that may hold a
 * read-only handle underneath. Patches, reservations and the written end belong to the file's
 * identity instead, so they are shared by all handles on a file and outlive a close. A patch must
 * be overlaid before the read that is to see it, since writeAt keeps no bytes and only moves the
 * size that extent reports.
 */
#include "checker/dry_file_system.h"

#include <algorithm>

namespace quillfader {

// Closes what is still open. A failure must not leave a destructor, which would end the process,
// and one handle that fails must not keep the rest from being closed.
DryFileSystem::~DryFileSystem() {
    for (auto& [handle, file] : open_) {
        if (!file.inner) continue;
        try {
            inner().close(*file.inner);
        } catch (const FsFailure&) {
        }
    }
}

void DryFileSystem::overlayPatch(const FileIdentity& file, const ScriptPatch& patch) {
    const std::int64_t end = patch.end();
    if (end <= patch.fillStart) return;  // a patch that writes nothing
    Layers& layers = layersMadeFor(file);
    // Raised before the push because the new layer stores it as its reach. Patches ending at 100,
    // 80 and 120 get the reaches 100, 100 and 120; that they never fall is what lets readAt search
    // them by halves.
    layers.end = std::max(layers.end, end);
    layers.patches.push_back({patch.fillStart, patch.fillEnd, patch.stampAt,
                              std::vector<std::uint8_t>(patch.stamp.begin(), patch.stamp.end()),
                              layers.end});
}

DryFileSystem::Layers* DryFileSystem::layersOf(const FileIdentity& file) {
    auto found = std::find_if(layers_.begin(), layers_.end(),
                              [&](const auto& layers) { return layers.first == file; });
    return found == layers_.end() ? nullptr : &found->second;
}

// Adding a file may move the others in the vector, so a reference from here must not be kept
// across a call for another file.
DryFileSystem::Layers& DryFileSystem::layersMadeFor(const FileIdentity& file) {
    Layers* found = layersOf(file);
    return found ? *found : layers_.emplace_back(file, Layers{}).second;
}

// A handle never given out, or closed since, is refused. The reference stays good until that
// handle is closed, as a map does not move its entries.
DryFileSystem::Open& DryFileSystem::opened(FileHandle handle) {
    auto found = open_.find(handle);
    if (found == open_.end()) throw FsFailure{FsFault::Other};
    return found->second;
}

FileIdentity DryFileSystem::createdIdentity(std::size_t index) const {
    // No system hands out a device number of all ones.
    return {~std::uint64_t{0}, index + 1, ~std::uint64_t{0}};
}

std::optional<std::size_t> DryFileSystem::createdIndex(const std::string& path) const {
    auto found = std::find(created_.begin(), created_.end(), path);
    if (found == created_.end()) return std::nullopt;
    return static_cast<std::size_t>(found - created_.begin());
}

FileHandle DryFileSystem::open(const std::string& path, Access access) {
    Open file{std::nullopt, {}, access, path};
    if (auto index = createdIndex(path)) {
        file.identity = createdIdentity(*index);
    } else {
        // Asked with the access the run wants, because the real open below is for reading only and
        // could succeed where the run's would be refused.
        try {
            inner().askOpen(path, access);
        } catch (const FsFailure& refusal) {
            // emplace leaves an entry that is there alone, so the first refusal's code is kept for
            // writeAt to repeat.
            if (access != Access::ReadOnly) writeRefusals_.emplace(path, refusal.systemCode);
            throw;
        }
        FileHandle handle = inner().open(path, Access::ReadOnly);
        try {
            // Until the entry is stored nothing else knows the inner handle, so a failure here has
            // to close it.
            file.identity = inner().identity(handle);
        } catch (const FsFailure&) {
            inner().close(handle);
            throw;
        }
        file.inner = handle;
    }
    // Numbers are not used again, so an old handle cannot come to mean a file opened later.
    open_.emplace(next_, file);
    return next_++;
}

FileHandle DryFileSystem::create(const std::string& path) {
    if (!createsMissing_) throw FsFailure{FsFault::FileMissing};
    // Asked before anything is recorded, so a refused creation leaves no file in memory.
    inner().askCreate(path);
    created_.push_back(path);
    // The path was pushed just above, so size() - 1 is its index, the same one createdIndex will
    // find.
    open_.emplace(
        next_, Open{std::nullopt, createdIdentity(created_.size() - 1), Access::ReadWrite, path});
    return next_++;
}

void DryFileSystem::close(FileHandle handle) {
    // A copy, since the entry is erased before the inner close. Should that close fail, the handle
    // is already forgotten and the destructor does not close it again.
    Open file = opened(handle);
    open_.erase(handle);
    if (file.inner) inner().close(*file.inner);
}

std::size_t DryFileSystem::readAt(FileHandle handle, std::uint64_t offset,
                                  std::span<std::uint8_t> buffer) {
    Open& file = opened(handle);
    // The run's read through a handle open for writing only is refused.
    if (file.access == Access::WriteOnly) throw FsFailure{FsFault::AccessDenied};
    const Layers* layers = layersOf(file.identity);
    const auto from = static_cast<std::int64_t>(offset);
    // The patches as they lie over the bytes the read brought.
    auto overlay = [&](std::size_t got, bool grows) {
        if (!layers) return got;
        // The file grows up to the furthest patch, with zeros in front of it.
        if (grows && got < buffer.size() && from + static_cast<std::int64_t>(got) < layers->end) {
            // A read of 100 bytes at 1000 from a book ending at 1040 brings 40. With patches up to
            // 1060, grown is 60: bytes 40 to 59 become zeros for the patches to go over, and the
            // read counts 60.
            auto grown = static_cast<std::size_t>(std::min<std::int64_t>(
                static_cast<std::int64_t>(buffer.size()), layers->end - from));
            std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(got),
                      buffer.begin() + static_cast<std::ptrdiff_t>(grown), std::uint8_t{0});
            got = grown;
        }
        // Those that end in front of the read, with all before them, are passed.
        auto first = std::partition_point(layers->patches.begin(), layers->patches.end(),
                                          [&](const Layer& layer) { return layer.reach <= from; });
        // Applied in the order they were laid, so a later patch wins where two overlap. Only the
        // first got bytes are handed over, as the rest of the buffer holds nothing that was read.
        for (auto layer = first; layer != layers->patches.end(); ++layer) {
            ScriptPatch patch{layer->fillStart, layer->fillEnd, layer->stampAt, layer->stamp};
            patch.applyTo(buffer.first(got), from);
        }
        return got;
    };
    if (!file.inner) return overlay(0, true);
    // After a failed read the patches cover only the bytes that arrived, with no growth, since
    // what lies beyond the bad spot is unknown and not zeros. The failure is caught by reference
    // so that the rethrow carries the new count.
    try {
        return overlay(inner().readAt(*file.inner, offset, buffer), true);
    } catch (FsFailure& failure) {
        // What came in front of a bad spot is the book as the run left it.
        failure.transferred = overlay(failure.transferred, false);
        throw;
    }
}

std::size_t DryFileSystem::writeAt(FileHandle handle, std::uint64_t offset,
                                   std::span<const std::uint8_t> bytes) {
    Open& file = opened(handle);
    // The code is 0 when no open for writing of this path was refused before.
    if (file.access == Access::ReadOnly) {
        auto refused = writeRefusals_.find(file.path);
        throw FsFailure{FsFault::AccessDenied, 0,
                        refused == writeRefusals_.end() ? 0 : refused->second};
    }
    std::size_t put = bytes.size();
    // With a limit of 1000, 200 bytes at 900 are cut to 100, and at 1000 or beyond to 0. Nothing
    // is thrown; the caller has to look at the count.
    if (auto limit = inner().fileSizeLimit(); limit && offset + put > *limit)
        put = offset < *limit ? static_cast<std::size_t>(*limit - offset) : 0;
    Layers& layers = layersMadeFor(file.identity);
    // A write that put nothing must not move the end, or an offset past the book would make it
    // grow.
    if (put > 0) layers.written = std::max(layers.written, static_cast<std::int64_t>(offset + put));
    return put;
}

void DryFileSystem::reserve(FileHandle handle, std::uint64_t offset, std::uint64_t size) {
    if (size == 0) return;
    Open& file = opened(handle);
    // What the run reserved before and this range meets is asked about again
    // with it, as one range, so that no byte is counted twice.
    std::vector<Reserved>& before = layersMadeFor(file.identity).reserved;
    Reserved range{offset, offset + size, 0};
    // The comparisons are strict, so ranges that only touch are joined too: with 0-100 and 200-300
    // held, reserving 100-200 leaves one range, 0-300. One pass is enough although the range grows
    // on the way, because the held ranges neither meet nor touch one another.
    std::erase_if(before, [&](const Reserved& old) {
        if (old.end < range.start || range.end < old.start) return false;
        range.start = std::min(range.start, old.start);
        range.end = std::max(range.end, old.end);
        reserved_ -= old.counted;
        return true;
    });
    // A file held in memory has nothing on the disk yet.
    range.counted =
        file.inner ? inner().unallocatedBytes(*file.inner, range.start, range.end - range.start)
                   : range.end - range.start;
    before.push_back(range);
    reserved_ += range.counted;
    // Nothing is really set aside, so the free space does not shrink as the run goes on; the whole
    // sum is compared, not this range alone. Where the free space is not known, nothing is
    // refused.
    auto room = inner().freeSpace(file.path);
    if (room && reserved_ > *room) throw FsFailure{FsFault::NoSpace};
}

void DryFileSystem::lockExclusive(FileHandle handle) {
    Open& file = opened(handle);
    // No other run can hold a file that is not there yet.
    if (!file.inner) return;
    try {
        inner().askLock(*file.inner, file.access);
    } catch (const FsFailure& refusal) {
        // Tells a lock held elsewhere from any other refusal; dryRun reads it after the run has
        // failed.
        lockHeld_ = refusal.fault == FsFault::SharingViolation;
        throw;
    }
}

FileExtent DryFileSystem::extent(FileHandle handle) {
    Open& file = opened(handle);
    FileExtent extent = file.inner ? inner().extent(*file.inner) : FileExtent{};
    // Grown by the run's writes alone: the patches laid ahead of them are
    // there for the scan's reads.
    if (const Layers* layers = layersOf(file.identity))
        extent.size = std::max(extent.size, static_cast<std::uint64_t>(layers->written));
    return extent;
}

FileIdentity DryFileSystem::identity(FileHandle handle) {
    return opened(handle).identity;
}

FileStatus DryFileSystem::handleStatus(FileHandle handle) {
    const Open& file = opened(handle);
    if (file.inner) return inner().handleStatus(*file.inner);
    return FileStatus{file.identity, true, true};
}

std::optional<FileStatus> DryFileSystem::status(const std::string& path) {
    // Looked up first, because the disk has no such file and the system underneath could not tell
    // of it.
    if (auto index = createdIndex(path)) return FileStatus{createdIdentity(*index), true, true};
    return inner().status(path);
}

void DryFileSystem::remove(const std::string& path) {
    // A refusal leaves before the path is recorded, so removed() lists only deletions that would
    // be granted. The file itself stays, and later calls still find it.
    inner().askRemove(path);
    removed_.push_back(path);
}

}  // namespace quillfader
