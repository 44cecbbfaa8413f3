/* The least I/O the job needs, as the yardstick for quillfader run with no
 * message: handed the ranges to zero (no search), it reads the book once in
 * the program's piece size, zeroes the ranges in the piece, writes each run
 * of ranges less than a page apart with the bytes between in one call, and
 * flushes the book to the disk. It leaves the bytes quillfader leaves.
 *
 *   quillfader-floor BOOK RANGES   RANGES: pairs of native 64-bit offsets,
 *                                  from and to, in order, none touching
 *   quillfader-floor --read BOOK   the reads alone
 */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#define PIECE (64 * 1024)
#define LARGEST_GAP 4095

static _Alignas(64) unsigned char piece[PIECE];
static unsigned char zeros[PIECE];
static int book = -1;

static ssize_t readPiece(off_t at) {
    size_t got = 0;
    while (got < PIECE) {
        ssize_t n = pread(book, piece + got, PIECE - got, at + (off_t)got);
        if (n < 0) return -1;
        if (n == 0) break;
        got += (size_t)n;
    }
    return (ssize_t)got;
}

static int readAlone(void) {
    ssize_t got;
    off_t at = 0;
    while ((got = readPiece(at)) == PIECE) at += PIECE;
    return got < 0 ? -1 : 0;
}

/* Bytes from..to of the book, those of the piece at pieceStart..pieceEnd
 * from it and any after it zeros. */
static int writeRun(off_t from, off_t to, off_t pieceStart, off_t pieceEnd) {
    while (from < to) {
        struct iovec parts[2];
        int count = 0;
        if (from < pieceEnd) {
            off_t stop = to < pieceEnd ? to : pieceEnd;
            parts[count].iov_base = piece + (from - pieceStart);
            parts[count++].iov_len = (size_t)(stop - from);
        }
        off_t zerosFrom = from > pieceEnd ? from : pieceEnd;
        if (to > zerosFrom) {
            off_t size = to - zerosFrom < PIECE ? to - zerosFrom : PIECE;
            parts[count].iov_base = zeros;
            parts[count++].iov_len = (size_t)size;
        }
        ssize_t put = pwritev(book, parts, count, from);
        if (put <= 0) return -1;
        from += put;
    }
    return 0;
}

static int patch(const int64_t* ranges, size_t count) {
    size_t next = 0;
    off_t pieceStart = 0;
    for (;;) {
        ssize_t got = readPiece(pieceStart);
        if (got < 0) return -1;
        off_t pieceEnd = pieceStart + got;
        off_t runStart = 0, runEnd = -1;
        for (; next < count && ranges[2 * next] < pieceEnd; ++next) {
            off_t from = ranges[2 * next], to = ranges[2 * next + 1];
            if (runEnd >= 0 && from - runEnd > LARGEST_GAP) {
                if (writeRun(runStart, runEnd, pieceStart, pieceEnd) != 0) return -1;
                runEnd = -1;
            }
            if (runEnd < 0) runStart = from;
            runEnd = to;
            memset(piece + (from - pieceStart), 0,
                   (size_t)((to < pieceEnd ? to : pieceEnd) - from));
        }
        if (runEnd >= 0 && writeRun(runStart, runEnd, pieceStart, pieceEnd) != 0) return -1;
        if (got < PIECE) break;
        pieceStart = pieceEnd;
    }
    /* Past the end: the zeros that lengthen the book. */
    for (; next < count; ++next)
        if (writeRun(ranges[2 * next], ranges[2 * next + 1], pieceStart, pieceStart) != 0)
            return -1;
    return fsync(book);
}

static int64_t* readRanges(const char* path, size_t* count) {
    int fd = open(path, O_RDONLY);
    struct stat s;
    if (fd < 0 || fstat(fd, &s) != 0) return NULL;
    int64_t* ranges = malloc((size_t)s.st_size + 1);
    if (ranges && read(fd, ranges, (size_t)s.st_size) != s.st_size) ranges = NULL;
    close(fd);
    *count = (size_t)s.st_size / (2 * sizeof(int64_t));
    return ranges;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: quillfader-floor BOOK RANGES | --read BOOK\n");
        return 2;
    }
    if (strcmp(argv[1], "--read") == 0) {
        book = open(argv[2], O_RDONLY);
        if (book < 0 || readAlone() != 0) {
            perror(argv[2]);
            return 1;
        }
        return 0;
    }
    size_t count = 0;
    const int64_t* ranges = readRanges(argv[2], &count);
    if (!ranges) {
        perror(argv[2]);
        return 1;
    }
    book = open(argv[1], O_RDWR);
    if (book < 0 || patch(ranges, count) != 0) {
        perror(argv[1]);
        return 1;
    }
    return close(book) == 0 ? 0 : 1;
}
