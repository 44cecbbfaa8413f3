#pragma once

#include "platform/file_system.h"

namespace quillfader {

// FileSystem over the Windows API: every transfer names its offset, and both
// channels of a book share it for reading and writing.
class Win32FileSystem : public FileSystem {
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
    PathRules pathRules() const override { return {true, '\\'}; }
    std::optional<char> currentDrive() override;
    std::optional<std::string> currentDirectory(char drive) override;
    std::size_t maxPathLength() const override;
};

}  // namespace quillfader
