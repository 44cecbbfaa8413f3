// The books that the benchmark patches, and the file handling around its runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/book_maker.h"

namespace quillfader::bench {

// What is done to a made book to reach the cases that readers in pieces get
// wrong.
enum class Twist {
    None,
    CutInLastScript,  // the book ends inside its last script
    PieceEdges,       // a script at each 64 KiB edge, which its marker or
                      // length word straddles, at every offset in turn
};

struct BookKind {
    tools::BookPlan plan;
    Twist twist = Twist::None;
};

// The six books of the measurement, the typical one first; for the quick check, small books of the
// same kinds and two twisted ones: long scripts that span several 64 KiB
// pieces among "-", the last running past the end of the file; and scripts
// across the piece edges.
std::vector<BookKind> benchmarkBooks(bool quick);

// "256 MiB, 10,000 scripts of 100-4000 bytes" and the like.
std::string describe(const BookKind& kind);

// Writes the book; returns the number of tagged scripts in it.
int makeBook(const BookKind& kind, const std::string& path);

// Copies the book through the page cache and flushes the copy, so that a run
// finds the book in memory and nothing of the copy left to write, and none of
// it in the processor's caches.
void freshCopy(const std::string& from, const std::string& to);

bool sameBytes(const std::string& a, const std::string& b);

// Writes to `ranges` the runs of bytes that `patched` has zeroed of
// `original`, and any zeros it adds past the end, as the floor reads them:
// pairs of native 64-bit offsets, from and to. Throws when `patched` differs
// from `original` by anything other than zeros.
void writeZeroedRanges(const std::string& original, const std::string& patched,
                       const std::string& ranges);

}  // namespace quillfader::bench
