// A FileSystem for tests: any file system underneath (the system's own by
// default), with faults injected on request, for refusals a real file system
// will not produce on demand.
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/forwarding_file_system.h"

namespace quillfader::testing {

class FaultyFileSystem : public ForwardingFileSystem {
  public:
    explicit FaultyFileSystem(FileSystem& inner = systemFileSystem())
        : ForwardingFileSystem(inner), inner_(inner) {}

    // Refuses the open of path with this access (any access when unset).
    void refuseOpen(std::string path, FsFault fault, std::optional<Access> access = {}) {
        openRefusals_.push_back({std::move(path), fault, access});
    }
    void refuseCreate(FsFault fault) { createFault_ = fault; }
    void failReads(FsFault fault) { readFault_ = fault; }
    void failWrites(FsFault fault) { writeFault_ = fault; }
    // Lets at most this many bytes of the next write reach the file.
    void shortenNextWrite(std::size_t bytes) { shortWrite_ = bytes; }
    // A bad spot in every file at `offset`: a read that would deliver that
    // byte delivers the bytes in front of it and fails. The rest of its
    // buffer is spoilt. There may be several.
    void failReadsAt(std::uint64_t offset, FsFault fault) {
        readFaultsAt_.push_back({offset, fault});
    }
    // A write that covers the byte at `offset` puts the bytes in front of it
    // into the file, then fails with the fault and the system's code or, with
    // no fault, comes back short.
    void failWritesAt(std::uint64_t offset, std::optional<FsFault> fault, int systemCode = 0) {
        writeFaultAt_ = {offset, fault, systemCode};
    }
    // Refuses every close after the first `skip` ones.
    void failCloses(FsFault fault, int skip = 0) {
        closeFault_ = fault;
        closesToSkip_ = skip;
    }
    void failSync(FsFault fault) { syncFault_ = fault; }
    // The disk has no room for a reservation that reaches this offset.
    void failReservationsTo(std::uint64_t offset) { reserveLimit_ = offset; }
    void refuseRemove(FsFault fault) { removeFault_ = fault; }
    // The free space every disk tells.
    void setFreeSpace(std::uint64_t bytes) { freeSpace_ = bytes; }
    void failIdentity(FsFault fault) { identityFault_ = fault; }
    void loseCurrentDirectory() { noCurrentDirectory_ = true; }
    void setMaxPathLength(std::size_t length) { maxPath_ = length; }
    // The open numbered `nth` (1 for the first) opens `other` instead, as if
    // another process had renamed that file over the name asked for.
    void swapAtOpen(int nth, std::string other) { swap_ = {nth, std::move(other)}; }

    int opens = 0;
    std::optional<Access> openedWith;  // by the last open that succeeded
    int reads = 0;
    int writes = 0;
    int dataSyncs = 0;
    struct Transfer {
        std::uint64_t offset;
        std::size_t size;
        bool operator==(const Transfer&) const = default;
    };
    std::vector<Transfer> writeLog;
    std::vector<Transfer> readLog;  // the bytes each read delivered
    std::vector<Transfer> reserveLog;
    std::function<void()> onSync;  // called first by each sync of either kind

    FileHandle open(const std::string& path, Access access) override {
        if (++opens == swap_.nth) return inner_.open(swap_.other, access);
        for (const auto& refusal : openRefusals_)
            if (refusal.path == path && (!refusal.access || *refusal.access == access))
                throw FsFailure{refusal.fault};
        FileHandle handle = inner_.open(path, access);
        openedWith = access;
        return handle;
    }
    FileHandle create(const std::string& path) override {
        if (createFault_) throw FsFailure{*createFault_};
        return inner_.create(path);
    }
    void close(FileHandle handle) override {
        inner_.close(handle);
        if (closeFault_ && closesToSkip_-- <= 0) throw FsFailure{*closeFault_};
    }
    std::size_t readAt(FileHandle handle, std::uint64_t offset,
                       std::span<std::uint8_t> buffer) override {
        ++reads;
        if (readFault_) throw FsFailure{*readFault_};
        std::size_t got = inner_.readAt(handle, offset, buffer);
        const OffsetFault* first = nullptr;
        for (const auto& fault : readFaultsAt_)
            if (covers(offset, got, fault.offset) && (!first || fault.offset < first->offset))
                first = &fault;
        if (first) {
            std::size_t before = first->offset - offset;
            std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(before), buffer.end(), 0xEE);
            readLog.push_back({offset, before});
            throw FsFailure{*first->fault, before};
        }
        readLog.push_back({offset, got});
        return got;
    }
    std::size_t writeAt(FileHandle handle, std::uint64_t offset,
                        std::span<const std::uint8_t> bytes) override {
        ++writes;
        writeLog.push_back({offset, bytes.size()});
        if (writeFault_) throw FsFailure{*writeFault_};
        if (writeFaultAt_ && covers(offset, bytes.size(), writeFaultAt_->offset)) {
            std::size_t put =
                inner_.writeAt(handle, offset, bytes.first(writeFaultAt_->offset - offset));
            if (writeFaultAt_->fault)
                throw FsFailure{*writeFaultAt_->fault, put, writeFaultAt_->systemCode};
            return put;
        }
        if (shortWrite_) {
            auto limit = std::min(*shortWrite_, bytes.size());
            shortWrite_.reset();
            return inner_.writeAt(handle, offset, bytes.first(limit));
        }
        return inner_.writeAt(handle, offset, bytes);
    }
    void sync(FileHandle handle) override {
        if (onSync) onSync();
        if (syncFault_) throw FsFailure{*syncFault_};
        inner_.sync(handle);
    }
    void syncData(FileHandle handle) override {
        ++dataSyncs;
        if (onSync) onSync();
        if (syncFault_) throw FsFailure{*syncFault_};
        inner_.syncData(handle);
    }
    void reserve(FileHandle handle, std::uint64_t offset, std::uint64_t size) override {
        reserveLog.push_back({offset, static_cast<std::size_t>(size)});
        if (reserveLimit_ && offset + size > *reserveLimit_) throw FsFailure{FsFault::NoSpace};
        inner_.reserve(handle, offset, size);
    }
    FileIdentity identity(FileHandle handle) override {
        if (identityFault_) throw FsFailure{*identityFault_};
        return inner_.identity(handle);
    }
    void remove(const std::string& path) override {
        if (removeFault_) throw FsFailure{*removeFault_};
        inner_.remove(path);
    }
    std::optional<std::uint64_t> freeSpace(const std::string& path) override {
        return freeSpace_ ? freeSpace_ : inner_.freeSpace(path);
    }
    std::optional<std::string> currentDirectory(char drive) override {
        if (noCurrentDirectory_) return std::nullopt;
        return inner_.currentDirectory(drive);
    }
    std::size_t maxPathLength() const override {
        return maxPath_ ? *maxPath_ : inner_.maxPathLength();
    }

  private:
    static bool covers(std::uint64_t offset, std::size_t size, std::uint64_t at) {
        return offset <= at && at - offset < size;
    }

    FileSystem& inner_;
    std::optional<std::uint64_t> reserveLimit_;
    struct OffsetFault {
        std::uint64_t offset;
        std::optional<FsFault> fault;
        int systemCode = 0;
    };
    std::vector<OffsetFault> readFaultsAt_;
    std::optional<OffsetFault> writeFaultAt_;
    struct OpenRefusal {
        std::string path;
        FsFault fault;
        std::optional<Access> access;
    };
    std::vector<OpenRefusal> openRefusals_;
    struct Swap {
        int nth = 0;
        std::string other;
    } swap_;
    std::optional<FsFault> createFault_, readFault_, writeFault_, closeFault_, syncFault_,
        removeFault_, identityFault_;
    std::optional<std::size_t> shortWrite_, maxPath_;
    std::optional<std::uint64_t> freeSpace_;
    bool noCurrentDirectory_ = false;
    int closesToSkip_ = 0;
};

}  // namespace quillfader::testing
