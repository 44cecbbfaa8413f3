// A file system that hands every call on and records, in order, what a run
// does to one book and one command file: each write with its bytes, each
// sync of either kind, and the removal. Both files exist when it is made;
// they are known by their identity, whatever path the run opens them by.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "helpers/crash_states.h"
#include "platform/forwarding_file_system.h"

namespace quillfader::testing {

class RecordingFileSystem : public ForwardingFileSystem {
  public:
    RecordingFileSystem(const std::string& book, const std::string& commandFile,
                        FileSystem& inner = systemFileSystem())
        : ForwardingFileSystem(inner),
          book_(inner.status(book).value().identity),
          commandFile_(inner.status(commandFile).value().identity) {}

    std::vector<BookEvent> events;

    FileHandle open(const std::string& path, Access access) override {
        FileHandle handle = inner().open(path, access);
        if (inner().identity(handle) == book_) books_.push_back(handle);
        return handle;
    }
    void close(FileHandle handle) override {
        std::erase(books_, handle);
        inner().close(handle);
    }
    std::size_t writeAt(FileHandle handle, std::uint64_t offset,
                        std::span<const std::uint8_t> bytes) override {
        std::size_t written = inner().writeAt(handle, offset, bytes);
        if (onBook(handle))
            events.push_back(
                {BookEvent::Kind::Write, offset,
                 Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(written))});
        return written;
    }
    void sync(FileHandle handle) override {
        inner().sync(handle);
        if (onBook(handle)) events.push_back({BookEvent::Kind::Sync});
    }
    void syncData(FileHandle handle) override {
        inner().syncData(handle);
        if (onBook(handle)) events.push_back({BookEvent::Kind::DataSync});
    }
    void remove(const std::string& path) override {
        auto status = inner().status(path);
        inner().remove(path);
        if (status && status->identity == commandFile_)
            events.push_back({BookEvent::Kind::RemoveCommandFile});
    }

  private:
    bool onBook(FileHandle handle) const {
        return std::find(books_.begin(), books_.end(), handle) != books_.end();
    }

    FileIdentity book_, commandFile_;
    std::vector<FileHandle> books_;
};

}  // namespace quillfader::testing
