/*
 * Declares file access over POSIX descriptors, in which each transfer names its own offset. A
 * handle comes from open or create, serves the calls that take one, and ends with close. The calls
 * that take a path need no handle.
 */
#pragma once

#include "platform/file_system.h"

namespace quillfader {

// FileSystem over POSIX calls: one pread/pwrite per transfer, so two handles
// on one file always see each other's writes.
class PosixFileSystem : public FileSystem {
  public:
    FileHandle open(const std::string& path, Access access) override;
    FileHandle create(const std::string& path) override;
    void close(FileHandle handle) override;
    std::size_t readAt(FileHandle handle, std::uint64_t offset,
                       std::span<std::uint8_t> buffer) override;
    std::size_t writeAt(FileHandle handle, std::uint64_t offset,
                        std::span<const std::uint8_t> bytes) override;
    void sync(FileHandle handle) override;
    FileExtent extent(FileHandle handle) override;
    void reserve(FileHandle handle, std::uint64_t offset, std::uint64_t size) override;
    void lockExclusive(FileHandle handle) override;
    FileIdentity identity(FileHandle handle) override;
    std::optional<FileStatus> status(const std::string& path) override;
    void remove(const std::string& path) override;
    PathRules pathRules() const override { return {false, '/'}; }
    // POSIX paths have no drive letters, so there is never a current drive.
    std::optional<char> currentDrive() override { return std::nullopt; }
    // Returns an optional, so a caller must be ready for a directory that cannot be told.
    std::optional<std::string> currentDirectory(char drive) override;
    std::size_t maxPathLength() const override;
};

}  // namespace quillfader
