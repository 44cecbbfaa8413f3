/* Preloaded into a run of quillfader, it records what the run does to the
 * book and the command file, in order, for the crash states to be judged:
 * each record is three native 64-bit numbers, the kind (1 a pwrite on the
 * book, 2 an fdatasync of it, 3 an fsync of it, 4 the unlink of the command
 * file), the offset and the byte count, then a pwrite's bytes.
 *
 *   QUILLFADER_EVENT_LOG_BOOK     the book's absolute path, as /proc names it
 *   QUILLFADER_EVENT_LOG_COMMAND  the command file's, likewise
 *   QUILLFADER_EVENT_LOG          the log, made or added to
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

static int onBook(int fd) {
    const char* book = getenv("QUILLFADER_EVENT_LOG_BOOK");
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (!book || n < 0) return 0;
    path[n] = '\0';
    return strcmp(path, book) == 0;
}

static void logEvent(int64_t kind, int64_t offset, const void* bytes, int64_t count) {
    const char* log = getenv("QUILLFADER_EVENT_LOG");
    int fd = log ? open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    int64_t record[3] = {kind, offset, count};
    size_t size = kind == 1 ? (size_t)count : 0;
    /* A log that missed an event would hide the state it leads to. */
    if (fd < 0 || write(fd, record, sizeof record) != (ssize_t)sizeof record ||
        (size && write(fd, bytes, size) != (ssize_t)size))
        abort();
    close(fd);
}

ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset) {
    static ssize_t (*real)(int, const void*, size_t, off_t);
    if (!real) *(void**)&real = dlsym(RTLD_NEXT, "pwrite");
    ssize_t written = real(fd, bytes, count, offset);
    if (written > 0 && onBook(fd)) logEvent(1, (int64_t)offset, bytes, written);
    return written;
}

static int logSync(int fd, int result, int64_t kind) {
    if (result == 0 && onBook(fd)) logEvent(kind, 0, NULL, 0);
    return result;
}

int fdatasync(int fd) {
    static int (*real)(int);
    if (!real) *(void**)&real = dlsym(RTLD_NEXT, "fdatasync");
    return logSync(fd, real(fd), 2);
}

int fsync(int fd) {
    static int (*real)(int);
    if (!real) *(void**)&real = dlsym(RTLD_NEXT, "fsync");
    return logSync(fd, real(fd), 3);
}

int unlink(const char* path) {
    static int (*real)(const char*);
    if (!real) *(void**)&real = dlsym(RTLD_NEXT, "unlink");
    const char* command = getenv("QUILLFADER_EVENT_LOG_COMMAND");
    char resolved[PATH_MAX];
    int isCommand = command && realpath(path, resolved) && strcmp(resolved, command) == 0;
    int result = real(path);
    if (result == 0 && isCommand) logEvent(4, 0, NULL, 0);
    return result;
}
