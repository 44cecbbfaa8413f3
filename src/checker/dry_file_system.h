// A file system over another that the run can be played against without
// changing anything. Where the run's call could be refused, the system is
// asked the same question instead (may this process write the file, create
// or delete an entry in its folder, take the lock, fill the room), and the
// answer is raised as the call's own refusal. A file the run would create is
// an empty one held in memory, a deletion is only asked about, and the
// patches of one book are laid over its bytes, so that the scan reads on over
// them as it would over the real run's writes, past the end of the book
// included. What no question can tell, such as a disk that fills while the
// run goes on, stays unknown.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "patcher/script_patch.h"
#include "platform/forwarding_file_system.h"

namespace quillfader {

class DryFileSystem : public ForwardingFileSystem {
  public:
    // Without `createsMissing` a file the run would create is not found.
    explicit DryFileSystem(FileSystem& inner, bool createsMissing = true)
        : ForwardingFileSystem(inner), createsMissing_(createsMissing) {}
    ~DryFileSystem() override;

    // Lays the patch over the file, after those laid before it.
    void overlayPatch(const FileIdentity& file, const ScriptPatch& patch);
    // The files the run would have created.
    const std::vector<std::string>& created() const { return created_; }
    // The paths the run would have deleted.
    const std::vector<std::string>& removed() const { return removed_; }
    // Another process held the lock the run would take.
    bool lockHeld() const { return lockHeld_; }

    // Opens for reading only, whatever the access asked for, once the system
    // has said that the open asked for would be granted.
    FileHandle open(const std::string& path, Access access) override;
    FileHandle create(const std::string& path) override;
    void close(FileHandle handle) override;
    std::size_t readAt(FileHandle handle, std::uint64_t offset,
                       std::span<std::uint8_t> buffer) override;
    // Writes nothing: the patches are laid over the book already. Refused
    // through a handle the run would hold for reading only, in the system's
    // words for the open for writing it refused; short past the file-size
    // limit, as the system's write would be.
    std::size_t writeAt(FileHandle handle, std::uint64_t offset,
                        std::span<const std::uint8_t> bytes) override;
    void sync(FileHandle) override {}
    void syncData(FileHandle) override {}
    FileExtent extent(FileHandle handle) override;
    std::uint64_t size(FileHandle handle) override { return extent(handle).size; }
    // The room the run sets aside, added up against the free space: the bytes
    // the system has not yet given the file, those the run reserved before
    // counted once.
    void reserve(FileHandle handle, std::uint64_t offset, std::uint64_t size) override;
    void lockExclusive(FileHandle handle) override;
    FileIdentity identity(FileHandle handle) override;
    FileStatus handleStatus(FileHandle handle) override;
    std::optional<FileStatus> status(const std::string& path) override;
    void remove(const std::string& path) override;

  private:
    struct Open {
        std::optional<FileHandle> inner;  // none for a file held in memory
        FileIdentity identity;
        Access access = Access::ReadOnly;  // what the run's open would hold
        std::string path;
    };
    struct Layer {
        std::int64_t fillStart, fillEnd, stampAt;
        std::vector<std::uint8_t> stamp;
        std::int64_t reach;  // the furthest end of this layer and those before it
    };
    // A range the run has reserved, with the bytes of it counted against the
    // free space.
    struct Reserved {
        std::uint64_t start, end, counted;
    };
    struct Layers {
        std::vector<Layer> patches;
        std::vector<Reserved> reserved;  // apart from one another
        std::int64_t end = 0;            // just past the last byte any patch writes
        std::int64_t written = 0;        // just past the last byte the run has written
    };

    Open& opened(FileHandle handle);
    // The patches laid over the file; null when there are none.
    Layers* layersOf(const FileIdentity& file);
    Layers& layersMadeFor(const FileIdentity& file);
    FileIdentity createdIdentity(std::size_t index) const;
    std::optional<std::size_t> createdIndex(const std::string& path) const;

    const bool createsMissing_;
    std::map<FileHandle, Open> open_;
    FileHandle next_ = 1;
    std::vector<std::string> created_;
    std::vector<std::string> removed_;
    // The systemCode of the first refused open for writing of each path.
    std::map<std::string, int> writeRefusals_;
    bool lockHeld_ = false;
    std::vector<std::pair<FileIdentity, Layers>> layers_;
    std::uint64_t reserved_ = 0;  // the bytes counted by every reservation so far
};

}  // namespace quillfader
