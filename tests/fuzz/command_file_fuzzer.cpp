// Feeds arbitrary bytes to the command-file reader as the command file, from
// memory, and checks what it makes of them.
#include <cstdint>
#include <cstdlib>
#include <set>

#include "command/command_file.h"
#include "runtime/run_error.h"

namespace {

using namespace quillfader;

// The command file alone, in memory.
class OneFileSystem : public FileSystem {
  public:
    // Keeps the pointer without copying, so the bytes must outlive this object.
    OneFileSystem(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // Any path gives the same file, and the handle's number is ignored by the other methods.
    FileHandle open(const std::string&, Access) override { return 3; }
    FileHandle create(const std::string&) override { throw FsFailure{FsFault::Other}; }
    void close(FileHandle) override {}
    // The test on the offset comes first, as size_ - offset would wrap round for an offset past
    // the end. With 10 bytes, a read of 4 at offset 8 gives 2, and the next one at 10 gives 0, the
    // end of the file.
    std::size_t readAt(FileHandle, std::uint64_t offset, std::span<std::uint8_t> buffer) override {
        if (offset >= size_) return 0;
        std::size_t n = std::min<std::size_t>(buffer.size(), size_ - offset);
        std::copy(data_ + offset, data_ + offset + n, buffer.begin());
        return n;
    }
    std::size_t writeAt(FileHandle, std::uint64_t, std::span<const std::uint8_t>) override {
        std::abort();  // the reader never writes
    }
    void sync(FileHandle) override {}
    void syncData(FileHandle) override {}
    FileExtent extent(FileHandle) override { return {}; }
    std::uint64_t size(FileHandle) override { return 0; }
    void reserve(FileHandle, std::uint64_t, std::uint64_t) override {}
    void lockExclusive(FileHandle) override {}
    FileIdentity identity(FileHandle) override { return {1, 1}; }
    FileStatus handleStatus(FileHandle) override { return FileStatus{{1, 1}, true, true}; }
    std::optional<FileStatus> status(const std::string&) override {
        return FileStatus{{1, 1}, true, true};
    }
    // Reading must leave the command file in place, so a removal ends the fuzzing as a failure.
    void remove(const std::string&) override { std::abort(); }
    void askOpen(const std::string&, Access) override {}
    void askCreate(const std::string&) override {}
    void askRemove(const std::string&) override {}
    void askLock(FileHandle, Access) override {}
    std::optional<std::uint64_t> freeSpace(const std::string&) override { return std::nullopt; }
    std::uint64_t unallocatedBytes(FileHandle, std::uint64_t, std::uint64_t size) override {
        return size;
    }
    std::optional<std::uint64_t> fileSizeLimit() override { return std::nullopt; }
    PathRules pathRules() const override { return {}; }
    std::optional<char> currentDrive() override { return std::nullopt; }
    // The folder in which the fuzz target below looks for the command file by its full path.
    std::optional<std::string> currentDirectory(char) override { return "/fuzz"; }
    std::size_t maxPathLength() const override { return 4095; }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// What must hold for each text of the record, whatever the bytes were: at most 999 characters, no
// space at either end, and neither a NUL nor the end-of-file character 0x1A inside.
void checkValue(const Text& value) {
    if (value.size() > 999) std::abort();
    if (!value.empty() && (value.front() == ' ' || value.back() == ' ')) std::abort();
    if (value.find('\0') != Text::npos || value.find('\x1A') != Text::npos) std::abort();
}

}  // namespace

// An input passes if the reader returns a status that fits the state of its channel, or throws one
// of the expected error numbers. Another number, or a broken rule, aborts, which the fuzzer
// reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::set<int> possible = {5, 6, 13, 14, 62};
    OneFileSystem fs(data, size);
    ChannelTable channels(fs);
    CommandFile record;
    try {
        CommandFileStatus status = readCommandFile(channels, record);
        bool open = channels.isPathOpen("/fuzz/!!!!!!!!.!!C");
        // Ok must come with the file closed and every other status with it still open; the
        // comparison is true exactly when one of these fails.
        if ((status == CommandFileStatus::Ok) == open) std::abort();
        if (status == CommandFileStatus::SameNames && record.OldName != record.NewName)
            std::abort();
    } catch (const RunError& error) {
        if (!possible.count(error.number())) std::abort();
    }
    // Checked after a caught error as well: fields filled before the reader gave up must keep the
    // same rules.
    checkValue(record.OldName);
    checkValue(record.NewName);
    checkValue(record.Message);
    return 0;
}
