// The program's only door to the file system. Logic above this layer never
// calls the operating system itself, so tests can put a fault-injecting
// implementation in its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillfader {

// Why the file system refused an operation, in the program's own terms.
enum class FsFault {
    FileMissing,       // the file itself does not exist
    DirectoryMissing,  // a directory on the way to it does not exist
    AccessDenied,
    SharingViolation,  // a lock or a busy file
    WriteProtected,
    DirectoryFull,  // no room for a new directory entry
    NameTooLong,
    NotRegularFile,  // directories, FIFOs, devices, sockets
    BadOffset,
    DeviceIo,
    NoDevice,
    WriteFault,
    NotReady,    // a drive with no disk in it
    MediaError,  // a disk the system cannot read
    NoSpace,     // the disk cannot hold the bytes asked for
    Other,
};

struct FsFailure {
    FsFault fault;
    // What a failed transfer moved before it failed: a read's bytes are at the
    // front of its buffer, a write's are in the file.
    std::size_t transferred = 0;
    // The system's own code for the cause (errno, or the Windows error code),
    // for a report to show in the system's words; 0 when the program itself
    // found the fault. The logic goes by `fault` alone.
    int systemCode = 0;
};

// The system's words for a systemCode.
std::string systemErrorText(int code);

// How the system names files.
struct PathRules {
    // "C:" prefixes with a current directory per drive, and letters that the
    // canonical path upper-cases.
    bool driveLetters = false;
    char separator = '/';  // between the parts of a canonical path
};

enum class Access { ReadWrite, WriteOnly, ReadOnly };

// Opaque to the logic; each implementation gives it its own meaning.
using FileHandle = std::intptr_t;

// Names one file independently of the spelling of its path.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t inodeHigh = 0;  // where file ids are 128 bits wide
    bool operator==(const FileIdentity&) const = default;
};

// What a handle's file takes up.
struct FileExtent {
    std::uint64_t size = 0;
    bool mayHaveHoles = false;  // fewer bytes on the disk than its size
};

struct FileStatus {
    FileIdentity identity;
    bool regular = false;
    bool writable = false;  // some write permission bit is set
    std::uint64_t size = 0;
    std::int64_t changed = 0;  // when it last changed, in the system's own units

    // The same file, as far as the system tells unchanged since: a rewrite
    // in place moves its change time or its size.
    bool sameVersion(const FileStatus& other) const {
        return identity == other.identity && size == other.size && changed == other.changed;
    }
};

// Every operation that can fail throws FsFailure. A write the disk could not
// take in full (no room, a quota, a file-size limit) throws NoSpace, with the
// bytes it put in the file and the system's code; a file system with no
// system to ask, such as one played without writing, may return the short
// count instead, which the channels take the same way.
class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // Opens an existing regular file; never creates one.
    virtual FileHandle open(const std::string& path, Access access) = 0;
    // Creates an empty file and returns a handle to it.
    virtual FileHandle create(const std::string& path) = 0;
    virtual void close(FileHandle handle) = 0;

    // Reads up to buffer.size() bytes at offset; fewer only at the end of the file.
    virtual std::size_t readAt(FileHandle handle, std::uint64_t offset,
                               std::span<std::uint8_t> buffer) = 0;
    // Writes all bytes at offset; see above for a disk that takes fewer.
    virtual std::size_t writeAt(FileHandle handle, std::uint64_t offset,
                                std::span<const std::uint8_t> bytes) = 0;
    // Forces the file's bytes and metadata onto the disk.
    virtual void sync(FileHandle handle) = 0;
    // Forces the file's bytes onto the disk, with only the metadata that
    // reading them back needs: a barrier between two stages of writes.
    virtual void syncData(FileHandle handle) = 0;

    virtual FileExtent extent(FileHandle handle) = 0;
    // The file's size alone.
    virtual std::uint64_t size(FileHandle handle) = 0;
    // Sets aside room on the disk for the bytes from offset, the file's size
    // unchanged, so that writing them cannot run out of space; throws
    // NoSpace when there is none. Does nothing where the system cannot.
    virtual void reserve(FileHandle handle, std::uint64_t offset, std::uint64_t size) = 0;
    // Takes the lock that keeps every other process's run off the file until
    // the handle is closed; throws SharingViolation when another holds it.
    virtual void lockExclusive(FileHandle handle) = 0;

    virtual FileIdentity identity(FileHandle handle) = 0;
    // What the handle's file is now.
    virtual FileStatus handleStatus(FileHandle handle) = 0;
    // Follows symbolic links; nothing when the path names nothing.
    virtual std::optional<FileStatus> status(const std::string& path) = 0;
    virtual void remove(const std::string& path) = 0;

    // Questions asked in place of the calls above by a run played through
    // without writing: each throws what its call would throw, and changes
    // nothing, opens nothing for writing and takes no lock.
    // What open(path, access) would throw for a file that exists.
    virtual void askOpen(const std::string& path, Access access) = 0;
    // What create(path) would throw.
    virtual void askCreate(const std::string& path) = 0;
    // What remove(path) would throw for a regular file that exists.
    virtual void askRemove(const std::string& path) = 0;
    // What lockExclusive would throw on a handle of the file opened with
    // `access`; `handle` is one opened for reading.
    virtual void askLock(FileHandle handle, Access access) = 0;
    // The bytes this process may still fill on the disk that holds the path;
    // nothing when the system cannot tell.
    virtual std::optional<std::uint64_t> freeSpace(const std::string& path) = 0;
    // The bytes of the range from offset that reserve() would have to find
    // room for: those in holes and past the end, in the file system's whole
    // blocks, up to the range's own size per hole. The whole range where the
    // system cannot tell. Reads only; the handle may be open for reading.
    virtual std::uint64_t unallocatedBytes(FileHandle handle, std::uint64_t offset,
                                           std::uint64_t size) = 0;
    // The furthest offset this process may write a file to; nothing when
    // there is no such limit.
    virtual std::optional<std::uint64_t> fileSizeLimit() = 0;

    // The names in a folder, "." and ".." left out, for a report that names a
    // near one; none where the system cannot tell.
    virtual std::vector<std::string> namesIn(const std::string&) { return {}; }

    virtual PathRules pathRules() const = 0;
    // With drive letters, the current drive; nothing when there is none, as
    // when the current directory lies on a network share.
    virtual std::optional<char> currentDrive() = 0;
    // The absolute current directory (of that drive, with drive letters; with
    // drive 0 the process's own, a share's \\server\share\... included), its
    // parts between separators; nothing when the system cannot tell.
    virtual std::optional<std::string> currentDirectory(char drive) = 0;
    // The longest path the system accepts, held against the path's bytes.
    // Windows counts its limit in UTF-16 units, and a byte of the ANSI code
    // page never gives more than one, so a path within it in bytes is within
    // it in units too.
    virtual std::size_t maxPathLength() const = 0;
};

// The implementation for the machine the program runs on.
FileSystem& systemFileSystem();

}  // namespace quillfader
