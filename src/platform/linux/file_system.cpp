#include "platform/file_system.h"
#include "platform/linux/system_call.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

namespace quillfader {
namespace {

// Faults shared by every kind of call; the callers below refine the rest.
FsFault commonFault(int error) {
    switch (error) {
        case EBUSY:
        case ETXTBSY:
        case EAGAIN:
            return FsFault::SharingViolation;
        case EIO:
            return FsFault::DeviceIo;
        case ENXIO:
        case ENODEV:
            return FsFault::NoDevice;
        case ENAMETOOLONG:
            return FsFault::NameTooLong;
        default:
            return FsFault::Other;
    }
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string parentOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

FsFault openFault(int error, const std::string& path) {
    switch (error) {
        case ENOENT:
            return isDirectory(parentOf(path)) ? FsFault::FileMissing : FsFault::DirectoryMissing;
        case ENOTDIR:
            return FsFault::DirectoryMissing;
        case EACCES:
        case EPERM:
        case EROFS:
            return FsFault::AccessDenied;
        case EISDIR:
            return FsFault::NotRegularFile;
        default:
            return commonFault(error);
    }
}

FsFault transferFault(int error) {
    switch (error) {
        case EINVAL:
        case ESPIPE:
        case EOVERFLOW:
            return FsFault::BadOffset;
        case EROFS:
            return FsFault::WriteProtected;
        default:
            return commonFault(error);
    }
}

FsFault removeFault(int error, const std::string& path) {
    return error == EACCES || error == EPERM ? FsFault::AccessDenied : openFault(error, path);
}

int fd(FileHandle handle) {
    return static_cast<int>(handle);
}

// Whether the access check for this process's effective ids refuses `mode`:
// the errno of the refusal, 0 when granted.
int accessRefusal(const std::string& path, int mode) {
    return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0 ? 0 : errno;
}

bool onReadOnlyMount(const std::string& path) {
    struct statvfs st {};
    return ::statvfs(path.c_str(), &st) == 0 && (st.f_flag & ST_RDONLY) != 0;
}

// The inode flags that bar the run's writes to a file (the run never only
// appends) and the removal of an entry from a folder; an immutable folder
// takes no new entry either.
constexpr int barsWrites = FS_IMMUTABLE_FL | FS_APPEND_FL;
constexpr int barsNewEntries = FS_IMMUTABLE_FL;

// The file that the descriptor of an O_PATH open names, opened for `flags`
// through its entry in /proc: the same file whatever the name leads to by
// now. Nothing, with errno ENOENT, where /proc is not there.
posix::FileDescriptor reopen(const posix::FileDescriptor& place, int flags) {
    const std::string entry = "/proc/self/fd/" + std::to_string(place.get());
    return posix::FileDescriptor(posix::retryOnInterrupt(
        [&] { return ::open(entry.c_str(), flags | O_NOCTTY | O_CLOEXEC); }));
}

// The name opened for its place alone, which opens no FIFO, acts on no
// device and breaks no lease, and what it leads to.
posix::FileDescriptor placeOf(const std::string& path, struct stat& st) {
    posix::FileDescriptor place(
        posix::retryOnInterrupt([&] { return ::open(path.c_str(), O_PATH | O_CLOEXEC); }));
    if (place && ::fstat(place.get(), &st) != 0) return {};
    return place;
}

// Whether the file or folder has one of the inode flags. It is opened for
// reading only to ask, and only when it is one.
bool hasInodeFlag(const std::string& path, int mask) {
    struct stat st {};
    posix::FileDescriptor place = placeOf(path, st);
    if (!place || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
        return false;  // the access check has told what it could
    posix::FileDescriptor handle = reopen(place, O_RDONLY | O_NONBLOCK);
    if (!handle) return false;
    int flags = 0;
    if (::ioctl(handle.get(), FS_IOC_GETFLAGS, &flags) != 0) return false;  // no such flags here
    return (flags & mask) != 0;
}

// The errno that a new entry in the path's folder, or the removal of one,
// meets there; 0 for none. `flags` are the inode flags that bar the change.
int folderRefusal(const std::string& path, int flags) {
    const std::string folder = parentOf(path);
    if (int error = accessRefusal(folder, W_OK | X_OK)) return error;
    if (onReadOnlyMount(folder)) return EROFS;
    if (hasInodeFlag(folder, flags)) return EPERM;
    return 0;
}

// What is not a regular file is refused when asked about, as the open
// refuses it: opening a FIFO would let a writer waiting on it go, and opening
// a device may act on it. A missing file is left to the open to report.
void refuseUnlessRegular(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw FsFailure{FsFault::NotRegularFile};
}

// Without /proc: the name opened again, O_NONBLOCK keeping a FIFO that took
// it from hanging the open and O_NOCTTY a terminal from becoming the
// process's own; refused unless it still leads to the file `found`.
posix::FileDescriptor openAgain(const std::string& path, int flags, const struct stat& found) {
    posix::FileDescriptor handle(posix::retryOnInterrupt(
        [&] { return ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }));
    if (!handle) return handle;
    struct stat st {};
    if (::fstat(handle.get(), &st) != 0) throw FsFailure{commonFault(errno), 0, errno};
    if (!S_ISREG(st.st_mode) || st.st_dev != found.st_dev || st.st_ino != found.st_ino)
        throw FsFailure{FsFault::NotRegularFile};
    int status = ::fcntl(handle.get(), F_GETFL);
    if (status < 0 || ::fcntl(handle.get(), F_SETFL, status & ~O_NONBLOCK) != 0)
        throw FsFailure{transferFault(errno), 0, errno};
    return handle;
}

// Whether a process this one may look at runs the file as its program, which
// the system keeps from being opened for writing (ETXTBSY).
bool runsAsAProgram(const std::string& path) {
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0) return false;
    DIR* processes = ::opendir("/proc");
    if (!processes) return false;
    bool runs = false;
    while (const dirent* entry = ::readdir(processes)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
        struct stat program {};
        const std::string exe = std::string("/proc/") + entry->d_name + "/exe";
        if (::stat(exe.c_str(), &program) == 0 && program.st_dev == file.st_dev &&
            program.st_ino == file.st_ino) {
            runs = true;
            break;
        }
    }
    ::closedir(processes);
    return runs;
}

FileStatus statusOf(const struct stat& st) {
    return FileStatus{
        {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
        S_ISREG(st.st_mode),
        (st.st_mode & 0222) != 0,
        static_cast<std::uint64_t>(st.st_size),
        static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

// FileSystem over Linux's calls: each transfer goes straight to pread/pwrite
// (repeated until it is done), with no buffer of its own, so two handles on
// one file always see each other's writes.
class LinuxFileSystem final : public FileSystem {
  public:
    PathRules pathRules() const override { return {false, '/'}; }
    std::optional<char> currentDrive() override { return std::nullopt; }

    // The name is opened for its place alone first, the file there looked
    // at, and only a regular file opened for its access, through the first
    // descriptor: no FIFO or device is ever opened, not even one that takes
    // the name in between. As a plain open it waits while another process
    // gives up a lease on the file.
    FileHandle open(const std::string& path, Access access) override {
        int flags = access == Access::ReadWrite   ? O_RDWR
                    : access == Access::WriteOnly ? O_WRONLY
                                                  : O_RDONLY;
        struct stat st {};
        posix::FileDescriptor place = placeOf(path, st);
        if (!place) {
            int error = errno;
            throw FsFailure{openFault(error, path), 0, error};
        }
        if (!S_ISREG(st.st_mode)) throw FsFailure{FsFault::NotRegularFile};
        posix::FileDescriptor handle = reopen(place, flags);
        if (!handle && errno == ENOENT) handle = openAgain(path, flags, st);
        if (!handle) {
            int error = errno;
            throw FsFailure{openFault(error, path), 0, error};
        }
        return handle.release();
    }

    FileHandle create(const std::string& path) override {
        int handle = posix::retryOnInterrupt([&] {
            return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        });
        if (handle >= 0) return handle;
        int error = errno;
        if (error == ENOSPC || error == EDQUOT) throw FsFailure{FsFault::DirectoryFull, 0, error};
        if (error == ENOENT) throw FsFailure{FsFault::FileMissing, 0, error};
        throw FsFailure{openFault(error, path), 0, error};
    }

    void close(FileHandle handle) override {
        // On Linux the descriptor is gone even when close reports EINTR.
        if (::close(fd(handle)) != 0 && errno != EINTR)
            throw FsFailure{transferFault(errno), 0, errno};
    }

    std::size_t readAt(FileHandle handle, std::uint64_t offset,
                       std::span<std::uint8_t> buffer) override {
        std::size_t done = 0;
        while (done < buffer.size()) {
            ssize_t got = posix::retryOnInterrupt([&] {
                return ::pread(fd(handle), buffer.data() + done, buffer.size() - done,
                               static_cast<off_t>(offset + done));
            });
            if (got < 0) throw FsFailure{transferFault(errno), done, errno};
            if (got == 0) break;
            done += static_cast<std::size_t>(got);
        }
        return done;
    }

    std::size_t writeAt(FileHandle handle, std::uint64_t offset,
                        std::span<const std::uint8_t> bytes) override {
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t put = posix::retryOnInterrupt([&] {
                return ::pwrite(fd(handle), bytes.data() + done, bytes.size() - done,
                                static_cast<off_t>(offset + done));
            });
            if (put < 0) {
                int error = errno;
                const bool full = error == ENOSPC || error == EDQUOT || error == EFBIG;
                throw FsFailure{full ? FsFault::NoSpace : transferFault(error), done, error};
            }
            if (put == 0) throw FsFailure{FsFault::NoSpace, done};  // taken as full, no cause given
            done += static_cast<std::size_t>(put);
        }
        return done;
    }

    void sync(FileHandle handle) override {
        if (::fsync(fd(handle)) != 0)
            throw FsFailure{errno == EIO ? FsFault::DeviceIo : FsFault::Other, 0, errno};
    }

    void syncData(FileHandle handle) override {
        if (::fdatasync(fd(handle)) != 0)
            throw FsFailure{errno == EIO ? FsFault::DeviceIo : FsFault::Other, 0, errno};
    }

    FileExtent extent(FileHandle handle) override {
        struct stat st {};
        if (::fstat(fd(handle), &st) != 0) throw FsFailure{transferFault(errno), 0, errno};
        auto size = static_cast<std::uint64_t>(st.st_size);
        return {size, static_cast<std::uint64_t>(st.st_blocks) * 512 < size};
    }

    // Reads and writes name their offsets, so the handle's own may move.
    std::uint64_t size(FileHandle handle) override {
        const off_t end = ::lseek(fd(handle), 0, SEEK_END);
        if (end < 0) throw FsFailure{transferFault(errno), 0, errno};
        return static_cast<std::uint64_t>(end);
    }

    void reserve(FileHandle handle, std::uint64_t offset, std::uint64_t size) override {
        if (size == 0) return;
        int result = posix::retryOnInterrupt([&] {
            return ::fallocate(fd(handle), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                               static_cast<off_t>(size));
        });
        if (result == 0) return;
        switch (errno) {
            case ENOSPC:
            case EDQUOT:
            case EFBIG:
                throw FsFailure{FsFault::NoSpace, 0, errno};
            case EOPNOTSUPP:
            case ENOSYS:
            case EINVAL:
                return;  // a file system without reservations: the writes tell
            default:
                throw FsFailure{transferFault(errno), 0, errno};
        }
    }

    // An open-file-description lock: it belongs to this handle alone, so the
    // process's other handle on the book is not hindered by it, and it goes
    // with the handle's close, whatever ends the process.
    void lockExclusive(FileHandle handle) override {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(fd(handle), F_OFD_SETLK, &lock) == 0) return;
        switch (errno) {
            case EAGAIN:
            case EACCES:
                throw FsFailure{FsFault::SharingViolation, 0, errno};
            case EBADF:   // not open for writing: the book cannot be patched through it
            case ENOLCK:  // a file system without locks
            case EINVAL:
                return;
            default:
                throw FsFailure{transferFault(errno), 0, errno};
        }
    }

    FileIdentity identity(FileHandle handle) override {
        struct stat st {};
        if (::fstat(fd(handle), &st) != 0) throw FsFailure{transferFault(errno), 0, errno};
        return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    }

    FileStatus handleStatus(FileHandle handle) override {
        struct stat st {};
        if (::fstat(fd(handle), &st) != 0) throw FsFailure{transferFault(errno), 0, errno};
        return statusOf(st);
    }

    std::optional<FileStatus> status(const std::string& path) override {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return std::nullopt;
        return statusOf(st);
    }

    void remove(const std::string& path) override {
        if (::unlink(path.c_str()) == 0) return;
        int error = errno;
        throw FsFailure{removeFault(error, path), 0, error};
    }

    void askOpen(const std::string& path, Access access) override {
        refuseUnlessRegular(path);
        int mode = access == Access::ReadWrite   ? R_OK | W_OK
                   : access == Access::WriteOnly ? W_OK
                                                 : R_OK;
        if (int error = accessRefusal(path, mode))
            throw FsFailure{openFault(error, path), 0, error};
        if (access == Access::ReadOnly) return;
        if (onReadOnlyMount(path)) throw FsFailure{FsFault::AccessDenied, 0, EROFS};
        if (hasInodeFlag(path, barsWrites)) throw FsFailure{FsFault::AccessDenied, 0, EPERM};
        if (runsAsAProgram(path)) throw FsFailure{openFault(ETXTBSY, path), 0, ETXTBSY};
    }

    void askCreate(const std::string& path) override {
        // The exclusive create meets whatever holds the name, a link that
        // leads nowhere among them.
        struct stat entry {};
        if (::lstat(path.c_str(), &entry) == 0) throw FsFailure{openFault(EEXIST, path), 0, EEXIST};
        if (int error = folderRefusal(path, barsNewEntries))
            throw FsFailure{error == ENOENT ? FsFault::FileMissing : openFault(error, path), 0,
                            error};
        // No inode left for the new file, where the system counts them.
        struct statvfs st {};
        if (::statvfs(parentOf(path).c_str(), &st) == 0 && st.f_files > 0 && st.f_favail == 0)
            throw FsFailure{FsFault::DirectoryFull, 0, ENOSPC};
    }

    // The removal takes the name's own entry: a link goes, whatever the file
    // it leads to forbids.
    void askRemove(const std::string& path) override {
        if (int error = folderRefusal(path, barsWrites))
            throw FsFailure{removeFault(error, path), 0, error};
        struct stat file {};
        if (::lstat(path.c_str(), &file) != 0) {
            int error = errno;
            throw FsFailure{openFault(error, path), 0, error};
        }
        if (!S_ISLNK(file.st_mode) && hasInodeFlag(path, barsWrites))
            throw FsFailure{FsFault::AccessDenied, 0, EPERM};
        // In a sticky folder only the owner of the file or of the folder, or
        // root, may remove it.
        struct stat folder {};
        if (::stat(parentOf(path).c_str(), &folder) != 0) {
            int error = errno;
            throw FsFailure{openFault(error, path), 0, error};
        }
        const uid_t self = ::geteuid();
        if ((folder.st_mode & S_ISVTX) && self != 0 && self != file.st_uid && self != folder.st_uid)
            throw FsFailure{FsFault::AccessDenied, 0, EPERM};
    }

    void askLock(FileHandle handle, Access access) override {
        // The run's lock through a handle not open for writing is refused
        // with EBADF, which it passes over.
        if (access == Access::ReadOnly) return;
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(fd(handle), F_OFD_GETLK, &lock) != 0) {
            if (errno == ENOLCK || errno == EINVAL) return;
            throw FsFailure{transferFault(errno), 0, errno};
        }
        // The run's own lock would be refused with EAGAIN.
        if (lock.l_type != F_UNLCK) throw FsFailure{FsFault::SharingViolation, 0, EAGAIN};
    }

    std::optional<std::uint64_t> freeSpace(const std::string& path) override {
        // A file not made yet goes into its folder.
        struct statvfs st {};
        if (::statvfs(path.c_str(), &st) != 0 && ::statvfs(parentOf(path).c_str(), &st) != 0)
            return std::nullopt;
        // Root may also fill the blocks kept back from other users.
        std::uint64_t blocks = ::geteuid() == 0 ? st.f_bfree : st.f_bavail;
        return blocks * st.f_frsize;
    }

    // The holes come from SEEK_HOLE and SEEK_DATA; a file system that keeps
    // no holes or cannot tell has the whole range counted.
    std::uint64_t unallocatedBytes(FileHandle handle, std::uint64_t offset,
                                   std::uint64_t size) override {
        struct stat st {};
        if (size == 0 || ::fstat(fd(handle), &st) != 0 || st.st_size < 0) return size;
        const auto fileEnd = static_cast<std::uint64_t>(st.st_size);
        const std::uint64_t block =
            st.st_blksize > 0 ? static_cast<std::uint64_t>(st.st_blksize) : 1;
        auto seek = [&](std::uint64_t at, int whence) -> std::optional<std::uint64_t> {
            off_t found = ::lseek(fd(handle), static_cast<off_t>(at), whence);
            if (found < 0) return std::nullopt;
            return static_cast<std::uint64_t>(found);
        };
        // Blocks missing from a file that tells of no hole: it cannot tell.
        if (static_cast<std::uint64_t>(st.st_blocks) * 512 < fileEnd &&
            seek(0, SEEK_HOLE) == fileEnd)
            return size;
        const std::uint64_t end = offset + size;
        const std::uint64_t never = ~std::uint64_t{0};
        std::uint64_t count = 0;
        for (std::uint64_t at = offset; at < end;) {
            // The hole [hole, data) at or after `at`; past the end it never stops.
            std::uint64_t hole =
                std::max(at / block * block, (fileEnd + block - 1) / block * block);
            std::uint64_t data = never;
            if (at < fileEnd) {
                auto found = seek(at, SEEK_HOLE);
                if (!found) return size;  // no SEEK_HOLE here
                hole = *found;
                if (hole >= end) break;
                if (auto next = seek(hole, SEEK_DATA)) {
                    data = *next;
                } else if (errno != ENXIO) {
                    return size;
                }
                // The end of the file in the middle of a block of data.
                if (hole == fileEnd) hole = (fileEnd + block - 1) / block * block;
            }
            // The blocks of the hole that the range touches: holes begin and end
            // on blocks, and a range may begin inside one. Past the end of the
            // file they begin after the block that holds its last byte.
            const std::uint64_t from = hole / block * block;
            const std::uint64_t to =
                std::min(data, (std::min(data, end) + block - 1) / block * block);
            if (from < to) count += to - from;
            at = data;
        }
        return count;
    }

    std::optional<std::uint64_t> fileSizeLimit() override {
        struct rlimit limit {};
        if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
            return std::nullopt;
        return static_cast<std::uint64_t>(limit.rlim_cur);
    }

    std::vector<std::string> namesIn(const std::string& folder) override {
        std::vector<std::string> names;
        DIR* entries = ::opendir(folder.c_str());
        if (!entries) return names;
        while (const dirent* entry = ::readdir(entries)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(std::move(name));
        }
        ::closedir(entries);
        return names;
    }

    std::optional<std::string> currentDirectory(char) override {
        std::vector<char> buffer(256);
        while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
            if (errno != ERANGE) return std::nullopt;
            buffer.resize(buffer.size() * 2);
        }
        return std::string(buffer.data());
    }

    std::size_t maxPathLength() const override { return PATH_MAX - 1; }
};

}  // namespace

FileSystem& systemFileSystem() {
    static LinuxFileSystem instance;
    return instance;
}

}  // namespace quillfader
