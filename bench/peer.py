# The job as a short script would do it, for comparison with quillfader run
# with no message: the book mapped whole, each marker found with find, the
# script and its length word zeroed in place.  python3 peer.py BOOK
import mmap, os, sys

MARKER = b"--" + b"N1Ft3z3t"  # in two pieces, as quillfader keeps it
with open(sys.argv[1], "r+b") as f:
    with mmap.mmap(f.fileno(), 0) as book:
        if b"-" in book[:16]:
            sys.exit(0)  # quillfader ends there with error 63, writing nothing
        at, size, grow = book.find(MARKER), len(book), 0
        while at >= 0:
            length = book[at - 2] | book[at - 1] << 8
            stop = min(at + length, size)
            book[at - 2 : stop] = bytes(stop - at + 2)
            grow = max(grow, at + length - size)  # a script that runs past the end
            at = book.find(MARKER, at + (length or len(MARKER)))
    f.seek(0, os.SEEK_END)
    f.write(bytes(grow))
    f.flush()
    os.fsync(f.fileno())
