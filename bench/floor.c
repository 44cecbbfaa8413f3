/* The least I/O quillfader's own calls need, as the yardstick for it run
 * with no message: handed the ranges to zero and the calls the program made
 * on the book (no search), it reads the book once in the program's piece
 * size, zeroes the ranges in the piece, and makes each of those writes and
 * syncs after the read the program made it after. A write may lie behind the
 * piece then (a head, from a program that writes the scripts' heads after a
 * data sync, once the rest of their runs is out): the final bytes of such
 * writes are kept as the pieces pass, only theirs and only until they are
 * made, so the book is still read once. --fewest plans the calls itself
 * instead: each run of ranges in one call, then a data sync, then the heads
 * (the first bytes of each range, those less than a page apart in one call)
 * whenever their bytes held reach a window, and a sync at the end; the least
 * the bytes alone need with the heads behind a barrier. It leaves the bytes
 * quillfader leaves, though each write carries the final bytes, where the
 * program's first write of a head carries the old ones. Handed what
 * quillfader wrote to standard output as well, it writes that to its own in
 * the program's 64 KiB pieces, as the job's other output.
 *
 *   quillfader-floor BOOK RANGES CALLS [OUTPUT]   RANGES: pairs of native
 *                                         64-bit offsets, from and to, in
 *                                         order, none touching; CALLS: the
 *                                         records of write_log.c; OUTPUT: a
 *                                         file
 *   quillfader-floor --fewest BOOK RANGES [OUTPUT]
 *   quillfader-floor --plan BOOK RANGES CALLS   writes to CALLS the calls
 *                                         --fewest makes, as write_log.c
 *                                         logs them, and makes none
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
/* A script's length word and marker: what --fewest writes last. */
#define HEAD 12
/* The head bytes --fewest holds before a data sync lets them out. */
#define WINDOW (4 << 20)

/* As write_log.c logs them. */
enum { LOGGED_WRITE = 0, LOGGED_DATA_SYNC = 1, LOGGED_SYNC = 2 };
struct Call {
    int64_t kind, reads, from, to;
};

/* The final bytes from..to of a write that comes after their piece. */
struct Kept {
    int64_t from, to;
    unsigned char* bytes;
};

static _Alignas(64) unsigned char buffer[CARRY + PIECE];
static unsigned char* const piece = buffer + CARRY;
static unsigned char zeros[PIECE];
static int book = -1;

static struct Call* calls;
static size_t callCount, callRoom, nextCall;
static int64_t reads;

/* One for each call; the writes that need them in order of their start,
 * and those that the pieces are still filling. */
static struct Kept* kept;
static size_t *keptOrder, keptCount, nextKept, *filling, fillingCount;

static off_t least(off_t a, off_t b) {
    return a < b ? a : b;
}

/* Call i's bytes: those kept, then the piece's (and the carry's in front of
 * it), then zeros past the piece. */
static int makeWrite(size_t i, off_t pieceStart, off_t pieceEnd) {
    const struct Kept* k = &kept[i];
    off_t from = calls[i].from, to = calls[i].to;
    /* Made before the pieces it needs were all read: the log and these
     * reads do not match. */
    if (k->bytes && k->to > pieceEnd) return -1;
    while (from < to) {
        struct iovec parts[3];
        int count = 0;
        off_t at = from;
        if (k->bytes && at < k->to) {
            off_t stop = least(to, k->to);
            parts[count].iov_base = k->bytes + (at - k->from);
            parts[count++].iov_len = (size_t)(stop - at);
            at = stop;
        }
        if (at < to && at < pieceEnd) {
            if (at < pieceStart - CARRY) return -1;
            off_t stop = least(to, pieceEnd);
            parts[count].iov_base = piece + (at - pieceStart);
            parts[count++].iov_len = (size_t)(stop - at);
            at = stop;
        }
        if (at < to) {
            parts[count].iov_base = zeros;
            parts[count++].iov_len = (size_t)least(to - at, PIECE);
        }
        ssize_t put = pwritev(book, parts, count, from);
        if (put <= 0) return -1;
        from += put;
    }
    free(kept[i].bytes);
    kept[i].bytes = NULL;
    return 0;
}

/* The program's calls made before its next read. */
static int replay(off_t pieceStart, off_t pieceEnd) {
    for (; nextCall < callCount && calls[nextCall].reads <= reads; ++nextCall) {
        int64_t kind = calls[nextCall].kind;
        int failed = kind == LOGGED_WRITE       ? makeWrite(nextCall, pieceStart, pieceEnd)
                     : kind == LOGGED_DATA_SYNC ? fdatasync(book)
                                                : fsync(book);
        if (failed) return -1;
    }
    return 0;
}

/* Where the piece current at a call after `count` reads starts, with the
 * book read in whole pieces up to the short one at its end. */
static int64_t pieceAfter(int64_t count, int64_t size) {
    int64_t last = size / PIECE + 1;
    return count < 1 ? 0 : ((count < last ? count : last) - 1) * PIECE;
}

static int byStart(const void* a, const void* b) {
    int64_t x = calls[*(const size_t*)a].from, y = calls[*(const size_t*)b].from;
    return (x > y) - (x < y);
}

/* Which writes start more than the carry in front of the piece they are made
 * after, and the bytes of theirs in front of it. */
static int planKept(int64_t size) {
    kept = calloc(callCount + 1, sizeof *kept);
    keptOrder = malloc((callCount + 1) * sizeof *keptOrder);
    filling = malloc((callCount + 1) * sizeof *filling);
    if (!kept || !keptOrder || !filling) return -1;
    for (size_t i = 0; i < callCount; ++i) {
        int64_t start = pieceAfter(calls[i].reads, size);
        if (calls[i].kind != LOGGED_WRITE || calls[i].from >= start - CARRY ||
            calls[i].to <= calls[i].from)
            continue;
        kept[i].from = calls[i].from;
        kept[i].to = least(calls[i].to, start);
        keptOrder[keptCount++] = i;
    }
    qsort(keptOrder, keptCount, sizeof *keptOrder, byStart);
    return 0;
}

/* Copies what the kept writes need of the piece, now that its ranges are
 * zeroed: their bytes are final. */
static int keep(off_t pieceStart, off_t pieceEnd) {
    for (; nextKept < keptCount && kept[keptOrder[nextKept]].from < pieceEnd; ++nextKept) {
        struct Kept* k = &kept[keptOrder[nextKept]];
        if (!(k->bytes = malloc((size_t)(k->to - k->from)))) return -1;
        filling[fillingCount++] = keptOrder[nextKept];
    }
    for (size_t j = 0; j < fillingCount;) {
        struct Kept* k = &kept[filling[j]];
        off_t from = k->from > pieceStart ? k->from : pieceStart, to = least(k->to, pieceEnd);
        if (from < to)
            memcpy(k->bytes + (from - k->from), piece + (from - pieceStart), (size_t)(to - from));
        if (k->to <= pieceEnd)
            filling[j] = filling[--fillingCount];
        else
            ++j;
    }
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

static int patch(const int64_t* ranges, size_t count) {
    size_t next = 0;
    off_t pieceStart = 0, pieceEnd = 0;
    for (;;) {
        if (replay(pieceStart, pieceEnd) != 0) return -1;
        memcpy(buffer, piece + PIECE - CARRY, CARRY);
        ssize_t got = readPiece(pieceEnd);
        if (got < 0) return -1;
        pieceStart = pieceEnd;
        pieceEnd = pieceStart + got;
        for (; next < count && ranges[2 * next] < pieceEnd; ++next) {
            off_t from = ranges[2 * next], to = ranges[2 * next + 1];
            off_t zeroFrom = from > pieceStart ? from : pieceStart;
            memset(piece + (zeroFrom - pieceStart), 0, (size_t)(least(to, pieceEnd) - zeroFrom));
            /* A range that runs on past the piece is zeroed in the next too. */
            if (to > pieceEnd) break;
        }
        if (keep(pieceStart, pieceEnd) != 0) return -1;
        if (got < PIECE) break;
    }
    reads = INT64_MAX;
    return replay(pieceStart, pieceEnd);
}

static int addCall(int64_t kind, int64_t after, int64_t from, int64_t to) {
    if (callCount == callRoom) {
        callRoom = callRoom ? 2 * callRoom : 1024;
        struct Call* more = realloc(calls, callRoom * sizeof *calls);
        if (!more) return -1;
        calls = more;
    }
    calls[callCount++] = (struct Call){kind, after, from, to};
    return 0;
}

/* --fewest's heads held for the window, merged, and their bytes. */
static int64_t* heads;
static size_t headCount, headRoom;
static int64_t headBytes;

static int holdHead(int64_t from, int64_t to) {
    if (headCount > 0 && from - heads[2 * headCount - 1] <= LARGEST_GAP) {
        headBytes += to - heads[2 * headCount - 1];
        heads[2 * headCount - 1] = to;
        return 0;
    }
    if (headCount == headRoom) {
        headRoom = headRoom ? 2 * headRoom : 1024;
        int64_t* more = realloc(heads, 2 * headRoom * sizeof *heads);
        if (!more) return -1;
        heads = more;
    }
    heads[2 * headCount] = from;
    heads[2 * headCount + 1] = to;
    ++headCount;
    headBytes += to - from;
    return 0;
}

static int letHeadsOut(int64_t after) {
    if (headCount == 0) return 0;
    if (addCall(LOGGED_DATA_SYNC, after, 0, 0) != 0) return -1;
    for (size_t h = 0; h < headCount; ++h)
        if (addCall(LOGGED_WRITE, after, heads[2 * h], heads[2 * h + 1]) != 0) return -1;
    headCount = 0;
    headBytes = 0;
    return 0;
}

/* The calls of --fewest, made after the read of each run's piece; the
 * ranges past the book's end go with its last piece. */
static int planFewest(const int64_t* ranges, size_t count, int64_t size) {
    int64_t lastRead = size / PIECE + 1;
    size_t next = 0;
    for (int64_t r = 1; r <= lastRead; ++r) {
        int64_t pieceEnd = r == lastRead ? INT64_MAX : r * PIECE;
        int64_t runStart = 0, runEnd = -1;
        for (; next < count && ranges[2 * next] < pieceEnd; ++next) {
            int64_t from = ranges[2 * next], to = ranges[2 * next + 1];
            if (runEnd >= 0 && from - runEnd > LARGEST_GAP) {
                if (addCall(LOGGED_WRITE, r, runStart, runEnd) != 0) return -1;
                runEnd = -1;
            }
            if (runEnd < 0) runStart = from;
            runEnd = to;
            if (holdHead(from, from + HEAD < to ? from + HEAD : to) != 0) return -1;
        }
        if (runEnd >= 0 && addCall(LOGGED_WRITE, r, runStart, runEnd) != 0) return -1;
        if (headBytes >= WINDOW && letHeadsOut(r) != 0) return -1;
    }
    if (letHeadsOut(lastRead) != 0) return -1;
    return addCall(LOGGED_SYNC, lastRead, 0, 0);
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

/* The whole file, and its size in `record`-byte records. */
static void* readRecords(const char* path, size_t record, size_t* count) {
    int fd = open(path, O_RDONLY);
    struct stat s;
    if (fd < 0 || fstat(fd, &s) != 0) return NULL;
    void* records = malloc((size_t)s.st_size + 1);
    if (records && read(fd, records, (size_t)s.st_size) != s.st_size) {
        free(records);
        records = NULL;
    }
    close(fd);
    *count = (size_t)s.st_size / record;
    return records;
}

/* --fewest's calls to a log, for the floor to make as the program's: those
 * of a program that writes its heads last. */
static int writePlan(const char* bookPath, const char* rangesPath, const char* path) {
    size_t count = 0;
    const int64_t* ranges = readRecords(rangesPath, 2 * sizeof(int64_t), &count);
    struct stat s;
    if (!ranges || stat(bookPath, &s) != 0 || planFewest(ranges, count, s.st_size) != 0) return -1;
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    size_t size = callCount * sizeof *calls;
    if (fd < 0 || write(fd, calls, size) != (ssize_t)size) return -1;
    return close(fd);
}

int main(int argc, char** argv) {
    if (argc == 5 && strcmp(argv[1], "--plan") == 0) {
        if (writePlan(argv[2], argv[3], argv[4]) == 0) return 0;
        perror(argv[4]);
        return 1;
    }
    int fewest = argc > 1 && strcmp(argv[1], "--fewest") == 0;
    if (argc == 3 && strcmp(argv[1], "--read") == 0) {
        book = open(argv[2], O_RDONLY);
        if (book < 0 || readAlone() != 0) {
            perror(argv[2]);
            return 1;
        }
        return 0;
    }
    /* BOOK RANGES, then CALLS unless the fewest, then OUTPUT if given. */
    int lists = fewest ? 2 : 3, given = argc - 1 - fewest;
    if (given != lists && given != lists + 1) {
        fprintf(stderr,
                "usage: quillfader-floor BOOK RANGES CALLS [OUTPUT] | --fewest BOOK RANGES"
                " [OUTPUT] | --plan BOOK RANGES CALLS | --read BOOK\n");
        return 2;
    }
    const char* bookPath = argv[1 + fewest];
    const char* rangesPath = argv[2 + fewest];
    const char* output = given > lists ? argv[1 + fewest + lists] : NULL;
    size_t count = 0;
    const int64_t* ranges = readRecords(rangesPath, 2 * sizeof(int64_t), &count);
    if (!ranges) {
        perror(rangesPath);
        return 1;
    }
    if (!fewest && !(calls = readRecords(argv[3], sizeof(struct Call), &callCount))) {
        perror(argv[3]);
        return 1;
    }
    book = open(bookPath, O_RDWR);
    struct stat s;
    if (book < 0 || fstat(book, &s) != 0 || (fewest && planFewest(ranges, count, s.st_size) != 0) ||
        planKept(s.st_size) != 0 || patch(ranges, count) != 0) {
        perror(bookPath);
        return 1;
    }
    if (output && copyOutput(output) != 0) {
        perror(output);
        return 1;
    }
    return close(book) == 0 ? 0 : 1;
}
