/*
 * Carries out the program's file operations with POSIX calls and turns each errno that counts as a
 * failure into an FsFailure. Open and create hand out plain descriptors as handles, which the
 * caller owns until close. Transfers name their own offset, so no file position is kept between
 * calls. The object holds no state, so the single instance given out at the end can serve every
 * caller.
 */
#include "platform/file_system.h"
#include "platform/posix/system_call.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// stat follows symbolic links, so a link to a directory counts as one; a path that cannot be
// looked up does not.
bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "/book" gives "/", "a/book" gives "a", and a bare "book" gives ".", so the result is never empty
// and can be passed to stat.
std::string parentOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

FsFault openFault(int error, const std::string& path) {
    switch (error) {
        case ENOENT:
            // ENOENT means either that the last name is missing or that a directory before it is;
            // looking at the parent tells the two apart.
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
        // An offset above the range of off_t turns negative in the cast, and pread and pwrite
        // refuse it with EINVAL.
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

int fd(FileHandle handle) {
    return static_cast<int>(handle);
}

// FileSystem over POSIX calls: one pread/pwrite per transfer, so two handles
// on one file always see each other's writes.
class PosixFileSystem final : public FileSystem {
  public:
    PathRules pathRules() const override { return {false, '/'}; }
    std::optional<char> currentDrive() override { return std::nullopt; }

    FileHandle open(const std::string& path, Access access) override {
        int flags = access == Access::ReadWrite   ? O_RDWR
                    : access == Access::WriteOnly ? O_WRONLY
                                                  : O_RDONLY;
        // O_NONBLOCK keeps a FIFO from hanging the open; it is cleared once the
        // file is known to be regular.
        posix::FileDescriptor handle(posix::retryOnInterrupt(
            [&] { return ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC); }));
        if (!handle) {
            // Taken before openFault runs, because its stat call may overwrite errno.
            int error = errno;
            throw FsFailure{openFault(error, path), 0, error};
        }
        struct stat st {};
        // A throw here closes the descriptor through its owner, so nothing leaks when the path
        // names a directory, a device or a FIFO.
        if (::fstat(handle.get(), &st) != 0 || !S_ISREG(st.st_mode))
            throw FsFailure{FsFault::NotRegularFile};
        ::fcntl(handle.get(), F_SETFL, ::fcntl(handle.get(), F_GETFL) & ~O_NONBLOCK);
        // From here the caller owns the descriptor and must hand it to close.
        return handle.release();
    }

    FileHandle create(const std::string& path) override {
        // O_EXCL makes an existing name fail with EEXIST, so a file already there is never opened
        // or emptied by this call.
        int handle = posix::retryOnInterrupt(
            [&] { return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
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
        // Counts the bytes already moved, so a short pread is continued where it stopped. Asking
        // for 100 bytes at offset 950 of a 1000-byte file gets 50, then 0 at the end of the file,
        // and returns 50. A failure after the first piece carries that count in the exception.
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
                // A full disk, a used-up quota or the file-size limit is no exception here: the
                // caller sees it as a count smaller than bytes.size() and must check for that.
                if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) break;
                throw FsFailure{transferFault(errno), done, errno};
            }
            if (put == 0) break;
            done += static_cast<std::size_t>(put);
        }
        return done;
    }

    void sync(FileHandle handle) override {
        if (::fsync(fd(handle)) != 0)
            throw FsFailure{errno == EIO ? FsFault::DeviceIo : FsFault::Other, 0, errno};
    }

    FileExtent extent(FileHandle handle) override {
        struct stat st {};
        if (::fstat(fd(handle), &st) != 0) throw FsFailure{transferFault(errno), 0, errno};
        auto size = static_cast<std::uint64_t>(st.st_size);
        // st_blocks counts units of 512 bytes whatever the file system's block size. A file of
        // 1048576 bytes with 8 blocks has 4096 bytes allocated, which is less than its size, so
        // the flag is true: part of it has no disk space yet.
        return {size, static_cast<std::uint64_t>(st.st_blocks) * 512 < size};
    }

    void reserve(FileHandle handle, std::uint64_t offset, std::uint64_t size) override {
        // fallocate refuses a length of 0 with EINVAL, so an empty request ends here.
        if (size == 0) return;
        int result = posix::retryOnInterrupt([&] {
            // With FALLOC_FL_KEEP_SIZE the space is set aside but the file's size stays, so extent
            // reports the same size until something is written past the end.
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
        // Zeroed on purpose: a start and length of 0 cover the whole file however far it grows,
        // and this kind of lock requires l_pid to be 0.
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        // F_OFD_SETLK does not wait; a lock held elsewhere comes back at once as a sharing
        // violation.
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
        // Device and inode number together name one file, so two paths or links to the same file
        // give equal pairs.
        return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    }

    std::optional<FileStatus> status(const std::string& path) override {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return std::nullopt;
        // The last value is true when any of the owner, group or other write bits is set; it does
        // not tell whether this process may write.
        return FileStatus{
            {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
            S_ISREG(st.st_mode),
            (st.st_mode & 0222) != 0};
    }

    void remove(const std::string& path) override {
        if (::unlink(path.c_str()) == 0) return;
        int error = errno;
        if (error == EACCES || error == EPERM) throw FsFailure{FsFault::AccessDenied, 0, error};
        throw FsFailure{openFault(error, path), 0, error};
    }

    std::optional<std::string> currentDirectory(char) override {
        std::vector<char> buffer(256);
        // ERANGE means that the path did not fit, so the buffer goes from 256 to 512 and on; any
        // other error gives nothing.
        while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
            if (errno != ERANGE) return std::nullopt;
            buffer.resize(buffer.size() * 2);
        }
        return std::string(buffer.data());
    }

    // PATH_MAX counts the terminating null, which a std::string's length does not.
    std::size_t maxPathLength() const override { return PATH_MAX - 1; }
};

}  // namespace

FileSystem& systemFileSystem() {
    static PosixFileSystem instance;
    return instance;
}

}  // namespace quillfader
