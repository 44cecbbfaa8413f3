/* The job in C, of quillfader's design, to show what the program's own
 * search and bookkeeping cost over it: read the book once in 64 KiB pieces,
 * search each for the marker 16 bytes at a time, zero each tagged script and
 * its length word in the buffer, write back the changed bytes of each piece
 * (changes less than 4 KiB apart as one write), and flush the book to the
 * disk. It leaves the bytes quillfader leaves.
 *
 *   quillfader-searching-patcher BOOK
 */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#define PIECE (64 * 1024)
#define GAP 4096
#define MARKER_LENGTH 10
/* Kept from the piece before: a marker that it cut short, and the length word
 * in front of a marker that begins a piece. */
#define CARRY (MARKER_LENGTH - 1 + 2)

/* Put together at the start, as quillfader does, so that no binary holds the
 * marker whole. */
static unsigned char marker[MARKER_LENGTH];
static unsigned char buffer[CARRY + PIECE];
static unsigned char zeros[PIECE];

static int book = -1;
static off_t base;     /* the file offset of buffer[0] */
static off_t runStart; /* the changed bytes not yet written, */
static off_t runEnd;   /* empty when equal */

static const unsigned char* findMarker(const unsigned char* p, const unsigned char* end) {
#ifdef __SSE2__
    /* Candidates hold "-" at 0, "N" at 2 and "t" at 9; only they are compared. */
    const __m128i dash = _mm_set1_epi8('-'), n = _mm_set1_epi8('N'), t = _mm_set1_epi8('t');
    for (; end - p >= 16 + MARKER_LENGTH - 1; p += 16) {
        __m128i a = _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i*)p), dash);
        __m128i b = _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i*)(p + 2)), n);
        __m128i c = _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i*)(p + 9)), t);
        unsigned mask = (unsigned)_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(a, b), c));
        for (; mask != 0; mask &= mask - 1) {
            const unsigned char* at = p + __builtin_ctz(mask);
            if (memcmp(at, marker, MARKER_LENGTH) == 0) return at;
        }
    }
#endif
    for (; end - p >= MARKER_LENGTH; ++p)
        if (*p == '-' && memcmp(p, marker, MARKER_LENGTH) == 0) return p;
    return NULL;
}

static int writeAll(const unsigned char* bytes, size_t count, off_t at) {
    while (count > 0) {
        ssize_t put = pwrite(book, bytes, count, at);
        if (put <= 0) return -1;
        bytes += put;
        count -= (size_t)put;
        at += put;
    }
    return 0;
}

static int flushRun(void) {
    int result = runEnd > runStart
                     ? writeAll(buffer + (runStart - base), (size_t)(runEnd - runStart), runStart)
                     : 0;
    runStart = runEnd = 0;
    return result;
}

/* Bytes from..to of the buffer have changed. */
static int changed(off_t from, off_t to) {
    if (runEnd > runStart && from - runEnd < GAP) {
        if (from < runStart) runStart = from;
        if (to > runEnd) runEnd = to;
        return 0;
    }
    int result = flushRun();
    runStart = from;
    runEnd = to;
    return result;
}

static ssize_t readPiece(unsigned char* into) {
    size_t got = 0;
    while (got < PIECE) {
        ssize_t n = read(book, into + got, PIECE - got);
        if (n < 0) return -1;
        if (n == 0) break;
        got += (size_t)n;
    }
    return (ssize_t)got;
}

static int patch(void) {
    off_t pieceStart = 0; /* the file offset of buffer[CARRY] */
    size_t carried = 0;   /* bytes of the piece before, in front of it */
    off_t zeroTo = 0;     /* a script's zeros run on to here */
    off_t from = 0;       /* no marker is taken that begins before this */
    for (;;) {
        ssize_t got = readPiece(buffer + CARRY);
        if (got < 0) return -1;
        if (got == 0) break;
        /* A "-" among the first 16 bytes ends quillfader's run with error 63,
         * before it writes anything. */
        if (pieceStart == 0 && memchr(buffer + CARRY, '-', got < 16 ? (size_t)got : 16)) return 0;

        base = pieceStart - (off_t)CARRY;
        off_t end = pieceStart + got;
        if (zeroTo > pieceStart) {
            off_t stop = zeroTo < end ? zeroTo : end;
            memset(buffer + CARRY, 0, (size_t)(stop - pieceStart));
            if (changed(pieceStart, stop) != 0) return -1;
        }
        /* A marker that begins in the first two carried bytes lay whole in
         * the piece before and was taken there. */
        off_t at = pieceStart - (off_t)carried + (carried >= 2 ? 2 : 0);
        if (at < from) at = from;
        const unsigned char* found;
        while (at < end &&
               (found = findMarker(buffer + (at - base), buffer + (end - base))) != NULL) {
            off_t m = base + (found - buffer);
            unsigned length = found[-2] | (unsigned)found[-1] << 8;
            off_t stop = m + (off_t)length;
            off_t inBuffer = stop < end ? stop : end;
            memset(buffer + (m - 2 - base), 0, (size_t)(inBuffer - (m - 2)));
            if (changed(m - 2, inBuffer) != 0) return -1;
            if (stop > zeroTo) zeroTo = stop;
            /* A length of 0 leaves the marker standing: go on past it. */
            at = from = length == 0 ? m + MARKER_LENGTH : stop;
        }
        if (flushRun() != 0) return -1;

        carried = carried + (size_t)got < CARRY ? carried + (size_t)got : CARRY;
        memmove(buffer + CARRY - carried, buffer + (end - base) - carried, carried);
        pieceStart = end;
    }
    /* A script that runs past the end makes the book longer by its zeros. */
    for (off_t at = pieceStart; at < zeroTo; at += PIECE) {
        size_t count = zeroTo - at < PIECE ? (size_t)(zeroTo - at) : PIECE;
        if (writeAll(zeros, count, at) != 0) return -1;
    }
    return fsync(book);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: quillfader-searching-patcher BOOK\n");
        return 2;
    }
    memcpy(marker, "--", 2);
    memcpy(marker + 2, "N1Ft3z3t", MARKER_LENGTH - 2);
    book = open(argv[1], O_RDWR);
    if (book < 0 || patch() != 0) {
        perror(argv[1]);
        return 1;
    }
    return close(book) == 0 ? 0 : 1;
}
