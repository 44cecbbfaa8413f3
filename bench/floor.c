/* The least I/O quillfader's own writes need, as the yardstick for it run
 * with no message: handed the ranges to zero and the writes the program made
 * (no search), it reads the book once in the program's piece size, zeroes the
 * ranges in the piece, makes each of those writes after the read the program
 * made it after, and flushes the book to the disk. The writes are the
 * program's runs of writes, cut at the pages it cuts them at and in its
 * order, which keep every script whole, untouched or still tagged when a
 * kill stops them; --fewest writes each run in one call instead, as the
 * least the bytes alone need. It leaves the bytes quillfader leaves. Handed
 * what quillfader wrote to standard output as well, it writes that to its
 * own in the program's 64 KiB pieces, as the job's other output.
 *
 *   quillfader-floor BOOK RANGES WRITES [OUTPUT]   RANGES: pairs of native
 *                                         64-bit offsets, from and to, in
 *                                         order, none touching; WRITES:
 *                                         triples, the count of reads in
 *                                         front, from and to (see
 *                                         write_log.c); OUTPUT: a file
 *   quillfader-floor --fewest BOOK RANGES [OUTPUT]
 *   quillfader-floor --read BOOK          the reads alone
 */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#define PIECE (64 * 1024)
/* Bytes of the piece before kept in front of each piece, as the program
 * keeps a few: a write may start there. */
#define CARRY 64
#define LARGEST_GAP 4095

static _Alignas(64) unsigned char buffer[CARRY + PIECE];
static unsigned char* const piece = buffer + CARRY;
static unsigned char zeros[PIECE];
static int book = -1;

/* The program's writes, and how far they are made. */
static const int64_t* writes;
static size_t writeCount, nextWrite;
static int64_t reads;

/* Bytes from..to of the book, those of the piece at pieceStart..pieceEnd
 * (and the carry in front of it) from it and any after it zeros. */
static int writeSpan(off_t from, off_t to, off_t pieceStart, off_t pieceEnd) {
    if (from < pieceStart - CARRY) return -1;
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

/* The program's writes made before its next read. */
static int writeLogged(off_t pieceStart, off_t pieceEnd) {
    for (; nextWrite < writeCount && writes[3 * nextWrite] <= reads; ++nextWrite)
        if (writeSpan(writes[3 * nextWrite + 1], writes[3 * nextWrite + 2], pieceStart, pieceEnd) !=
            0)
            return -1;
    return 0;
}

static ssize_t readPiece(off_t at) {
    size_t got = 0;
    while (got < PIECE) {
        ssize_t n = pread(book, piece + got, PIECE - got, at + (off_t)got);
        ++reads;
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

/* With no WRITES: each run of ranges less than a page apart in one call. */
static int patch(const int64_t* ranges, size_t count) {
    size_t next = 0;
    off_t pieceStart = 0, pieceEnd = 0;
    for (;;) {
        if (writes && writeLogged(pieceStart, pieceEnd) != 0) return -1;
        memcpy(buffer, piece + PIECE - CARRY, CARRY);
        ssize_t got = readPiece(pieceEnd);
        if (got < 0) return -1;
        pieceStart = pieceEnd;
        pieceEnd = pieceStart + got;
        off_t runStart = 0, runEnd = -1;
        for (; next < count && ranges[2 * next] < pieceEnd; ++next) {
            off_t from = ranges[2 * next], to = ranges[2 * next + 1];
            off_t zeroFrom = from > pieceStart ? from : pieceStart;
            memset(piece + (zeroFrom - pieceStart), 0,
                   (size_t)((to < pieceEnd ? to : pieceEnd) - zeroFrom));
            /* The program may write a range that runs on past the piece
             * after the next read: its rest is zeroed in that piece too. */
            if (writes && to > pieceEnd) break;
            if (writes) continue;
            if (runEnd >= 0 && from - runEnd > LARGEST_GAP) {
                if (writeSpan(runStart, runEnd, pieceStart, pieceEnd) != 0) return -1;
                runEnd = -1;
            }
            if (runEnd < 0) runStart = from;
            runEnd = to;
        }
        if (runEnd >= 0 && writeSpan(runStart, runEnd, pieceStart, pieceEnd) != 0) return -1;
        if (got < PIECE) break;
    }
    if (writes) {
        reads = INT64_MAX;
        if (writeLogged(pieceStart, pieceEnd) != 0) return -1;
    } else {
        /* Past the end: the zeros that lengthen the book. */
        for (; next < count; ++next)
            if (writeSpan(ranges[2 * next], ranges[2 * next + 1], pieceEnd, pieceEnd) != 0)
                return -1;
    }
    return fsync(book);
}

/* The file's bytes to standard output, a piece in each call as the
 * program's writes go, copied by the kernel alone as the program's are
 * copied once. */
static int copyOutput(const char* path) {
    int fd = open(path, O_RDONLY);
    struct stat s;
    if (fd < 0 || fstat(fd, &s) != 0) return -1;
    /* Each call counts as a write, the one that would find the end too. */
    for (off_t left = s.st_size; left > 0;) {
        ssize_t n = sendfile(STDOUT_FILENO, fd, NULL, left < PIECE ? (size_t)left : PIECE);
        if (n <= 0) return -1;
        left -= n;
    }
    return close(fd);
}

static int64_t* readNumbers(const char* path, size_t group, size_t* count) {
    int fd = open(path, O_RDONLY);
    struct stat s;
    if (fd < 0 || fstat(fd, &s) != 0) return NULL;
    int64_t* numbers = malloc((size_t)s.st_size + 1);
    if (numbers && read(fd, numbers, (size_t)s.st_size) != s.st_size) numbers = NULL;
    close(fd);
    *count = (size_t)s.st_size / (group * sizeof(int64_t));
    return numbers;
}

int main(int argc, char** argv) {
    int fewest = argc > 1 && strcmp(argv[1], "--fewest") == 0;
    if (argc == 3 && strcmp(argv[1], "--read") == 0) {
        book = open(argv[2], O_RDONLY);
        if (book < 0 || readAlone() != 0) {
            perror(argv[2]);
            return 1;
        }
        return 0;
    }
    /* BOOK RANGES, then WRITES unless the fewest, then OUTPUT if given. */
    int lists = fewest ? 2 : 3, given = argc - 1 - fewest;
    if (given != lists && given != lists + 1) {
        fprintf(stderr,
                "usage: quillfader-floor BOOK RANGES WRITES [OUTPUT] | --fewest BOOK RANGES"
                " [OUTPUT] | --read BOOK\n");
        return 2;
    }
    const char* bookPath = argv[1 + fewest];
    const char* rangesPath = argv[2 + fewest];
    const char* output = given > lists ? argv[1 + fewest + lists] : NULL;
    size_t count = 0;
    const int64_t* ranges = readNumbers(rangesPath, 2, &count);
    if (!ranges) {
        perror(rangesPath);
        return 1;
    }
    if (!fewest && !(writes = readNumbers(argv[3], 3, &writeCount))) {
        perror(argv[3]);
        return 1;
    }
    book = open(bookPath, O_RDWR);
    if (book < 0 || patch(ranges, count) != 0) {
        perror(bookPath);
        return 1;
    }
    if (output && copyOutput(output) != 0) {
        perror(output);
        return 1;
    }
    return close(book) == 0 ? 0 : 1;
}
