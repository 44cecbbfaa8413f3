// A file system that hands every call to another: the base of those that
// change some of the calls of the one underneath and let the rest through.
#pragma once

#include "platform/file_system.h"

namespace quillfader {

class ForwardingFileSystem : public FileSystem {
  public:
    explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

    FileHandle open(const std::string& path, Access access) override {
        return inner_.open(path, access);
    }
    FileHandle create(const std::string& path) override { return inner_.create(path); }
    void close(FileHandle handle) override { inner_.close(handle); }
    std::size_t readAt(FileHandle handle, std::uint64_t offset,
                       std::span<std::uint8_t> buffer) override {
        return inner_.readAt(handle, offset, buffer);
    }
    std::size_t writeAt(FileHandle handle, std::uint64_t offset,
                        std::span<const std::uint8_t> bytes) override {
        return inner_.writeAt(handle, offset, bytes);
    }
    void sync(FileHandle handle) override { inner_.sync(handle); }
    void syncData(FileHandle handle) override { inner_.syncData(handle); }
    FileExtent extent(FileHandle handle) override { return inner_.extent(handle); }
    std::uint64_t size(FileHandle handle) override { return inner_.size(handle); }
    void reserve(FileHandle handle, std::uint64_t offset, std::uint64_t size) override {
        inner_.reserve(handle, offset, size);
    }
    void lockExclusive(FileHandle handle) override { inner_.lockExclusive(handle); }
    FileIdentity identity(FileHandle handle) override { return inner_.identity(handle); }
    FileStatus handleStatus(FileHandle handle) override { return inner_.handleStatus(handle); }
    std::optional<FileStatus> status(const std::string& path) override {
        return inner_.status(path);
    }
    void remove(const std::string& path) override { inner_.remove(path); }

    void askOpen(const std::string& path, Access access) override { inner_.askOpen(path, access); }
    void askCreate(const std::string& path) override { inner_.askCreate(path); }
    void askRemove(const std::string& path) override { inner_.askRemove(path); }
    void askLock(FileHandle handle, Access access) override { inner_.askLock(handle, access); }
    std::optional<std::uint64_t> freeSpace(const std::string& path) override {
        return inner_.freeSpace(path);
    }
    std::uint64_t unallocatedBytes(FileHandle handle, std::uint64_t offset,
                                   std::uint64_t size) override {
        return inner_.unallocatedBytes(handle, offset, size);
    }
    std::optional<std::uint64_t> fileSizeLimit() override { return inner_.fileSizeLimit(); }

    std::vector<std::string> namesIn(const std::string& folder) override {
        return inner_.namesIn(folder);
    }
    PathRules pathRules() const override { return inner_.pathRules(); }
    std::optional<char> currentDrive() override { return inner_.currentDrive(); }
    std::optional<std::string> currentDirectory(char drive) override {
        return inner_.currentDirectory(drive);
    }
    std::size_t maxPathLength() const override { return inner_.maxPathLength(); }

  protected:
    FileSystem& inner() { return inner_; }
    const FileSystem& inner() const { return inner_; }

  private:
    FileSystem& inner_;
};

}  // namespace quillfader
