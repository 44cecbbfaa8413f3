#include "platform/file_system.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cwctype>

#include "platform/win32/wide_text.h"

namespace quillfader {
namespace {

FsFault faultOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
            return FsFault::FileMissing;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
            return FsFault::DirectoryMissing;
        case ERROR_ACCESS_DENIED:
            return FsFault::AccessDenied;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return FsFault::SharingViolation;
        case ERROR_WRITE_PROTECT:
            return FsFault::WriteProtected;
        case ERROR_BAD_UNIT:
        case ERROR_DEV_NOT_EXIST:
            return FsFault::NoDevice;
        case ERROR_WRITE_FAULT:
            return FsFault::WriteFault;
        case ERROR_NOT_READY:
            return FsFault::NotReady;
        case ERROR_NOT_DOS_DISK:
        case ERROR_UNRECOGNIZED_MEDIA:
            return FsFault::MediaError;
        case ERROR_CRC:
        case ERROR_SEEK:
        case ERROR_SECTOR_NOT_FOUND:
        case ERROR_READ_FAULT:
        case ERROR_GEN_FAILURE:
        case ERROR_IO_DEVICE:
            return FsFault::DeviceIo;
        case ERROR_FILENAME_EXCED_RANGE:
            return FsFault::NameTooLong;
        case ERROR_NEGATIVE_SEEK:
            return FsFault::BadOffset;
        default:
            return FsFault::Other;
    }
}

// The refusal for an error code, which it keeps.
FsFailure failureOf(DWORD error, std::size_t done = 0) {
    return {faultOf(error), done, static_cast<int>(error)};
}

[[noreturn]] void fail() {
    throw failureOf(GetLastError());
}

// No folder can hold a wildcard in its name, so a path with one there names
// a folder that does not exist; the system calls the name invalid instead.
[[noreturn]] void failOn(const std::string& path) {
    DWORD error = GetLastError();
    std::string_view folder(path.data(), std::min(path.find_last_of("\\/"), path.size()));
    if (error == ERROR_INVALID_NAME && folder.find_first_of("*?") != std::string_view::npos)
        throw FsFailure{FsFault::DirectoryMissing, 0, static_cast<int>(error)};
    throw failureOf(error);
}

// Past MAX_PATH the system takes only the \\?\ form of an absolute path,
// which it hands on unparsed: the path is canonical already. Shorter paths
// keep the usual form, and its rules for device names.
std::wstring systemPath(const std::string& path) {
    std::wstring wide = wideFromBytes(path);
    if (wide.size() < MAX_PATH) return wide;
    if (wide.size() >= 3 && wide[1] == L':' && wide[2] == L'\\') return L"\\\\?\\" + wide;
    if (wide.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + wide.substr(2);
    return wide;
}

// A path the system gave in its \\?\ form, in the usual one.
std::wstring usualForm(std::wstring path) {
    if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
    if (path.starts_with(L"\\\\?\\")) return path.substr(4);
    return path;
}

// Asks a call that fills a buffer of wide characters, with a buffer as large
// as its last answer said it needs; nothing when it fails.
template <class Call>
std::optional<std::wstring> askSized(Call&& call) {
    DWORD size = call(nullptr, 0);
    for (;;) {
        if (size == 0) return std::nullopt;
        std::wstring buffer(size, L'\0');
        DWORD n = call(buffer.data(), size);
        if (n == 0) return std::nullopt;
        if (n < size) {
            buffer.resize(n);
            return usualForm(std::move(buffer));
        }
        size = n;  // it grew in between
    }
}

std::optional<std::wstring> processDirectory() {
    return askSized([](wchar_t* buffer, DWORD size) { return GetCurrentDirectoryW(size, buffer); });
}

// Whether the path names a device or a pipe rather than a file: the names
// the system keeps for devices (CON, NUL, COM1 and the like), in any folder
// and with any extension, and the \\.\ and \\?\ device paths that are no
// drive's path. Such a path is refused without being opened: opening a
// device may act on it, and opening a pipe takes one of its instances.
bool namesDevice(const std::string& path) {
    if (path.starts_with("\\\\.\\") || path.starts_with("\\\\?\\")) {
        std::string_view rest(path.data() + 4, path.size() - 4);
        return !(rest.size() >= 3 && std::isalpha(static_cast<unsigned char>(rest[0])) &&
                 rest[1] == ':' && (rest[2] == '\\' || rest[2] == '/')) &&
               !rest.starts_with("UNC\\");
    }
    std::size_t slash = path.find_last_of("\\/:");
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    name = name.substr(0, name.find('.'));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static constexpr std::string_view reserved[] = {"CON",    "PRN",     "AUX",   "NUL",
                                                    "CONIN$", "CONOUT$", "CLOCK$"};
    for (std::string_view device : reserved)
        if (name == device) return true;
    return name.size() == 4 && (name.starts_with("COM") || name.starts_with("LPT")) &&
           name[3] >= '0' && name[3] <= '9';
}

HANDLE native(FileHandle handle) {
    return reinterpret_cast<HANDLE>(handle);
}

OVERLAPPED at(std::uint64_t offset) {
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(offset);
    o.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return o;
}

// The 128-bit file id holds on ReFS and network shares, where the older
// 64-bit file index need not be unique; the index serves where the id is
// not supported.
// The size and the last write, which a rewrite in place moves.
void setVersion(FileStatus& status, const BY_HANDLE_FILE_INFORMATION& info) {
    status.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    status.changed = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
        info.ftLastWriteTime.dwLowDateTime);
}

FileIdentity identityOf(HANDLE handle) {
    FILE_ID_INFO id{};
    if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
        FileIdentity identity{id.VolumeSerialNumber};
        std::memcpy(&identity.inode, id.FileId.Identifier, sizeof identity.inode);
        std::memcpy(&identity.inodeHigh, id.FileId.Identifier + sizeof identity.inode,
                    sizeof identity.inodeHigh);
        return identity;
    }
    DWORD error = GetLastError();
    if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED &&
        error != ERROR_INVALID_FUNCTION && error != ERROR_CALL_NOT_IMPLEMENTED)
        throw failureOf(error);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) fail();
    return {info.dwVolumeSerialNumber,
            (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Byte-range locks here are mandatory: a lock on the book's own bytes would
// also bar the process's other handle from reading them. So every run locks
// the same byte far past the end of any book, which no read or write touches.
constexpr std::uint64_t lockByte = std::uint64_t{1} << 62;

// Takes the run's lock; false with the error when it is refused.
bool takeLock(HANDLE handle) {
    OVERLAPPED o = at(lockByte);
    return LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &o);
}

bool lockUnsupported(DWORD error) {
    return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION;
}

std::wstring folderOf(const std::string& path) {
    std::wstring wide = systemPath(path);
    auto separator = wide.find_last_of(L"\\/");
    if (separator == std::wstring::npos) return L".";
    // A drive's root keeps its separator.
    return wide.substr(0, separator == 2 && wide[1] == L':' ? 3 : separator);
}

// FileSystem over the Windows API: every transfer names its offset, and both
// channels of a book share it for reading and writing.
class Win32FileSystem final : public FileSystem {
  public:
    PathRules pathRules() const override { return {true, '\\'}; }

    FileHandle open(const std::string& path, Access access) override {
        DWORD rights = access == Access::ReadWrite   ? GENERIC_READ | GENERIC_WRITE
                       : access == Access::WriteOnly ? GENERIC_WRITE
                                                     : GENERIC_READ;
        if (namesDevice(path)) throw FsFailure{FsFault::NotRegularFile};
        HANDLE h = CreateFileW(systemPath(path).c_str(), rights, shareAll, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) failOn(path);
        // Devices and pipes that a name did not show are not files to patch either.
        if (GetFileType(h) != FILE_TYPE_DISK) {
            CloseHandle(h);
            throw FsFailure{FsFault::NotRegularFile};
        }
        return reinterpret_cast<FileHandle>(h);
    }

    FileHandle create(const std::string& path) override {
        HANDLE h = CreateFileW(systemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, shareAll,
                               nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) return reinterpret_cast<FileHandle>(h);
        DWORD error = GetLastError();
        if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ||
            error == ERROR_CANNOT_MAKE)
            throw FsFailure{FsFault::DirectoryFull, 0, static_cast<int>(error)};
        failOn(path);
    }

    void close(FileHandle handle) override {
        if (!CloseHandle(native(handle))) fail();
    }

    std::size_t readAt(FileHandle handle, std::uint64_t offset,
                       std::span<std::uint8_t> buffer) override {
        std::size_t done = 0;
        while (done < buffer.size()) {
            OVERLAPPED o = at(offset + done);
            DWORD got = 0;
            if (!ReadFile(native(handle), buffer.data() + done,
                          static_cast<DWORD>(buffer.size() - done), &got, &o)) {
                DWORD error = GetLastError();
                if (error == ERROR_HANDLE_EOF) break;
                throw failureOf(error, done);
            }
            if (got == 0) break;
            done += got;
        }
        return done;
    }

    std::size_t writeAt(FileHandle handle, std::uint64_t offset,
                        std::span<const std::uint8_t> bytes) override {
        std::size_t done = 0;
        while (done < bytes.size()) {
            OVERLAPPED o = at(offset + done);
            DWORD put = 0;
            if (!WriteFile(native(handle), bytes.data() + done,
                           static_cast<DWORD>(bytes.size() - done), &put, &o)) {
                DWORD error = GetLastError();
                FsFailure failure = failureOf(error, done);
                if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL)
                    failure.fault = FsFault::NoSpace;
                throw failure;
            }
            if (put == 0) throw FsFailure{FsFault::NoSpace, done};  // taken as full, no cause given
            done += put;
        }
        return done;
    }

    // Windows has no flush of the data alone: both are FlushFileBuffers.
    void syncData(FileHandle handle) override { sync(handle); }

    void sync(FileHandle handle) override {
        if (!FlushFileBuffers(native(handle))) {
            FsFailure failure = failureOf(GetLastError());
            if (failure.fault != FsFault::DeviceIo) failure.fault = FsFault::Other;
            throw failure;
        }
    }

    FileExtent extent(FileHandle handle) override {
        BY_HANDLE_FILE_INFORMATION info{};
        if (!GetFileInformationByHandle(native(handle), &info)) fail();
        return {(static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
                (info.dwFileAttributes & FILE_ATTRIBUTE_SPARSE_FILE) != 0};
    }

    std::uint64_t size(FileHandle handle) override {
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(native(handle), &size)) fail();
        return static_cast<std::uint64_t>(size.QuadPart);
    }

    // The system sets no space aside for a range without writing it: the writes
    // themselves tell when the disk is full.
    void reserve(FileHandle, std::uint64_t, std::uint64_t) override {}

    void lockExclusive(FileHandle handle) override {
        if (takeLock(native(handle))) return;
        DWORD error = GetLastError();
        if (!lockUnsupported(error)) throw failureOf(error);
    }

    FileIdentity identity(FileHandle handle) override { return identityOf(native(handle)); }

    FileStatus handleStatus(FileHandle handle) override {
        BY_HANDLE_FILE_INFORMATION info{};
        if (!GetFileInformationByHandle(native(handle), &info)) fail();
        FileStatus status;
        status.identity = identityOf(native(handle));
        status.regular = !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        status.writable = !(info.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
        setVersion(status, info);
        return status;
    }

    std::optional<FileStatus> status(const std::string& path) override {
        if (namesDevice(path)) return FileStatus{};  // not opened, not a file
        std::wstring wide = systemPath(path);
        DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
        FileStatus status;
        // Hidden and system files are not ordinary files to the lookup.
        status.regular = !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE |
                                         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
        status.writable = !(attributes & FILE_ATTRIBUTE_READONLY);
        HANDLE h = CreateFileW(wide.c_str(), 0, shareAll | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            try {
                status.identity = identityOf(h);
                BY_HANDLE_FILE_INFORMATION info{};
                if (GetFileInformationByHandle(h, &info)) setVersion(status, info);
            } catch (const FsFailure&) {
            }
            CloseHandle(h);
        }
        return status;
    }

    void remove(const std::string& path) override {
        if (!DeleteFileW(systemPath(path).c_str())) failOn(path);
    }

    // A file with the read-only attribute opens for reading only; every
    // other refusal the open for reading that follows meets too. Whether
    // another process's share mode would bar the run's writes cannot be
    // asked without opening the file for writing.
    void askOpen(const std::string& path, Access access) override {
        if (access == Access::ReadOnly) return;
        DWORD attributes = GetFileAttributesW(systemPath(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            throw failureOf(ERROR_ACCESS_DENIED);
    }

    void askCreate(const std::string& path) override {
        DWORD attributes = GetFileAttributesW(folderOf(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) failOn(path);
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) throw failureOf(ERROR_PATH_NOT_FOUND);
    }

    // Asked by opening the file for deletion, with every share mode the run's
    // own handles use; closing it deletes nothing.
    void askRemove(const std::string& path) override {
        HANDLE h = CreateFileW(systemPath(path).c_str(), DELETE, shareAll | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) failOn(path);
        if (!CloseHandle(h)) fail();
    }

    // The run's own lock on the same byte, given back at once.
    void askLock(FileHandle handle, Access) override {
        if (takeLock(native(handle))) {
            OVERLAPPED o = at(lockByte);
            if (!UnlockFileEx(native(handle), 0, 1, 0, &o)) fail();
            return;
        }
        DWORD error = GetLastError();
        if (!lockUnsupported(error)) throw failureOf(error);
    }

    std::optional<std::uint64_t> freeSpace(const std::string& path) override {
        ULARGE_INTEGER available{};
        if (!GetDiskFreeSpaceExW(folderOf(path).c_str(), &available, nullptr, nullptr))
            return std::nullopt;
        return available.QuadPart;
    }

    // The range less the allocated ranges the system tells of in it; the
    // whole range where it cannot tell.
    std::uint64_t unallocatedBytes(FileHandle handle, std::uint64_t offset,
                                   std::uint64_t size) override {
        FILE_ALLOCATED_RANGE_BUFFER asked{};
        asked.FileOffset.QuadPart = static_cast<LONGLONG>(offset);
        asked.Length.QuadPart = static_cast<LONGLONG>(size);
        const std::uint64_t end = offset + size;
        std::uint64_t allocated = 0;
        FILE_ALLOCATED_RANGE_BUFFER ranges[64];
        while (size > 0 && asked.Length.QuadPart > 0) {
            DWORD got = 0;
            BOOL done = DeviceIoControl(native(handle), FSCTL_QUERY_ALLOCATED_RANGES, &asked,
                                        sizeof asked, ranges, sizeof ranges, &got, nullptr);
            if (!done && GetLastError() != ERROR_MORE_DATA) return size;
            const DWORD count = got / sizeof ranges[0];
            for (DWORD i = 0; i < count; ++i) {
                auto from =
                    std::max(static_cast<std::uint64_t>(ranges[i].FileOffset.QuadPart), offset);
                auto to = std::min(static_cast<std::uint64_t>(ranges[i].FileOffset.QuadPart +
                                                              ranges[i].Length.QuadPart),
                                   end);
                if (from < to) allocated += to - from;
            }
            if (done || count == 0) break;
            // The rest of the range, after the last range told.
            const auto next = static_cast<std::uint64_t>(ranges[count - 1].FileOffset.QuadPart +
                                                         ranges[count - 1].Length.QuadPart);
            if (next >= end) break;
            asked.FileOffset.QuadPart = static_cast<LONGLONG>(next);
            asked.Length.QuadPart = static_cast<LONGLONG>(end - next);
        }
        return size - std::min(allocated, size);
    }

    std::optional<std::uint64_t> fileSizeLimit() override { return std::nullopt; }

    std::optional<char> currentDrive() override {
        auto directory = processDirectory();
        if (!directory || directory->size() < 2 || (*directory)[1] != L':') return std::nullopt;
        return static_cast<char>(std::towupper((*directory)[0]));
    }

    std::vector<std::string> namesIn(const std::string& folder) override {
        std::vector<std::string> names;
        WIN32_FIND_DATAW found;
        const std::string pattern = folder + (folder.ends_with('\\') ? "*" : "\\*");
        HANDLE search = FindFirstFileW(systemPath(pattern).c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return names;
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..") names.push_back(bytesFromWide(name));
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return names;
    }

    std::optional<std::string> currentDirectory(char drive) override {
        std::optional<std::wstring> directory;
        if (drive == 0) {
            directory = processDirectory();
        } else {
            wchar_t root[] = {static_cast<wchar_t>(drive), L':', L'\\', 0};
            if (GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR) return std::nullopt;
            const wchar_t here[] = {static_cast<wchar_t>(drive), L':', L'.', 0};
            directory = askSized([&](wchar_t* buffer, DWORD size) {
                return GetFullPathNameW(here, size, buffer, nullptr);
            });
        }
        if (!directory) return std::nullopt;
        return bytesFromWide(*directory);
    }

    // The system's 32,767 characters with the terminator, less the six that the
    // long form of a share's path adds (\\?\UNC\ for \\).
    std::size_t maxPathLength() const override { return 32767 - 1 - 6; }
};

}  // namespace

FileSystem& systemFileSystem() {
    static Win32FileSystem instance;
    return instance;
}

}  // namespace quillfader
