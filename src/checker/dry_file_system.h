// A file system over another that the run can be played against without
// changing anything: every open reads only, a file the run would create is
// an empty one held in memory, a deletion is only looked up, and the patches
// of one book are laid over its bytes, so that the scan reads on over them
// as it would over the real run's writes, past the end of the book included.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "patcher/script_patch.h"
#include "platform/file_system.h"

namespace quillfader {

class DryFileSystem : public FileSystem {
  public:
    // Without `createsMissing` a file the run would create is not found.
    explicit DryFileSystem(FileSystem& inner, bool createsMissing = true)
        : inner_(inner), createsMissing_(createsMissing) {}
    ~DryFileSystem() override;

    // Lays the patch over the file, after those laid before it.
    void lay(const FileIdentity& file, const ScriptPatch& patch);
    // The files the run would have created.
    const std::vector<std::string>& created() const { return created_; }
    // The paths the run would have deleted.
    const std::vector<std::string>& removed() const { return removed_; }

    FileHandle open(const std::string& path, Access access) override;
    FileHandle create(const std::string& path) override;
    void close(FileHandle handle) override;
    std::size_t readAt(FileHandle handle, std::uint64_t offset,
                       std::span<std::uint8_t> buffer) override;
    // Never reached by a dry run: refused.
    std::size_t writeAt(FileHandle handle, std::uint64_t offset,
                        std::span<const std::uint8_t> bytes) override;
    void sync(FileHandle) override {}
    FileExtent extent(FileHandle handle) override;
    void reserve(FileHandle, std::uint64_t, std::uint64_t) override {}
    void lockExclusive(FileHandle) override {}
    FileIdentity identity(FileHandle handle) override;
    std::optional<FileStatus> status(const std::string& path) override;
    void remove(const std::string& path) override;

    PathRules pathRules() const override { return inner_.pathRules(); }
    std::optional<char> currentDrive() override { return inner_.currentDrive(); }
    std::optional<std::string> currentDirectory(char drive) override {
        return inner_.currentDirectory(drive);
    }
    std::size_t maxPathLength() const override { return inner_.maxPathLength(); }

  private:
    struct Open {
        std::optional<FileHandle> inner;  // none for a file held in memory
        FileIdentity identity;
    };
    struct Layer {
        std::int64_t fillStart, fillEnd, stampAt;
        std::vector<std::uint8_t> stamp;
        std::int64_t reach;  // the furthest end of this layer and those before it
    };
    struct Layers {
        std::vector<Layer> patches;
        std::int64_t end = 0;  // just past the last byte any patch writes
    };

    Open& opened(FileHandle handle);
    // The patches laid over the file; null when there are none.
    Layers* layersOf(const FileIdentity& file);
    FileIdentity createdIdentity(std::size_t index) const;
    std::optional<std::size_t> createdIndex(const std::string& path) const;

    FileSystem& inner_;
    const bool createsMissing_;
    std::map<FileHandle, Open> open_;
    FileHandle next_ = 1;
    std::vector<std::string> created_;
    std::vector<std::string> removed_;
    std::vector<std::pair<FileIdentity, Layers>> layers_;
};

}  // namespace quillfader
