/* Preloaded into one untimed run of quillfader, it records what the run does
 * to the book, in order, so that the floor can do the same: for each pwrite,
 * fdatasync and fsync on the book, four native 64-bit numbers go to the log:
 * the kind (see below), the count of the book's preads before it, and for a
 * write the offsets from and to (zeros for a sync).
 *
 *   QUILLFADER_WRITE_LOG_BOOK  the book's absolute path, as /proc names it
 *   QUILLFADER_WRITE_LOG       the log, made or added to
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

/* The kinds of record; floor.c reads the same numbers. */
enum { LOGGED_WRITE = 0, LOGGED_DATA_SYNC = 1, LOGGED_SYNC = 2 };

static int64_t bookReads;

static int onBook(int fd) {
    const char* book = getenv("QUILLFADER_WRITE_LOG_BOOK");
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (!book || n < 0) return 0;
    path[n] = '\0';
    return strcmp(path, book) == 0;
}

static void logCall(int64_t kind, off_t from, off_t to) {
    const char* log = getenv("QUILLFADER_WRITE_LOG");
    int fd = log ? open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    int64_t record[4] = {kind, bookReads, (int64_t)from, (int64_t)to};
    /* A log that missed a call would hand the floor less to do. */
    if (fd < 0 || write(fd, record, sizeof record) != (ssize_t)sizeof record) abort();
    close(fd);
}

/* The program's book goes through these, by these names. */
ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    static ssize_t (*real)(int, void*, size_t, off_t);
    if (!real) *(void**)&real = dlsym(RTLD_NEXT, "pread");
    if (onBook(fd)) ++bookReads;
    return real(fd, buffer, count, offset);
}

ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset) {
    static ssize_t (*real)(int, const void*, size_t, off_t);
    if (!real) *(void**)&real = dlsym(RTLD_NEXT, "pwrite");
    if (onBook(fd)) logCall(LOGGED_WRITE, offset, offset + (off_t)count);
    return real(fd, bytes, count, offset);
}

int fdatasync(int fd) {
    static int (*real)(int);
    if (!real) *(void**)&real = dlsym(RTLD_NEXT, "fdatasync");
    if (onBook(fd)) logCall(LOGGED_DATA_SYNC, 0, 0);
    return real(fd);
}

int fsync(int fd) {
    static int (*real)(int);
    if (!real) *(void**)&real = dlsym(RTLD_NEXT, "fsync");
    if (onBook(fd)) logCall(LOGGED_SYNC, 0, 0);
    return real(fd);
}
