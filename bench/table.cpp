/*
 * Prints the benchmark's report to standard output from rows whose runs are already measured. Both
 * tables of times go through one template, which is handed a function that picks the milliseconds
 * to compare, so wall time and processor time are reduced in the same way. The counts come instead
 * from the one run stored for each runner as its median. Nothing here checks the rows: each runner
 * other than the baseline needs at least one round in each row, and the runners compared need
 * equally many.
 */
#include "bench/table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quillfader::bench {
namespace {

// Indexed by Runner, so the order must be that of the enumerators. A missing entry would still
// compile and leave a null pointer at the end, while one too many would not compile.
constexpr const char* runnerNames[runnerCount] = {
    "quillfader, standard output to a file",  "baseline (--baseline), to a file",
    "quillfader on an 80x25 pseudo-terminal", "floor (bench/floor.c)",
    "floor, fewest writes (--fewest)",        "read alone (floor.c --read)",
    "C search (searching_patcher.c)",         "peer (python3 bench/peer.py)",
};

// Counts bytes, and returns int because printf's * width takes one. Callers pass 4 as the least,
// the length of the heading "book", so short names cannot push the heading out of line.
int bookWidth(const std::vector<BookRow>& rows, int least) {
    int width = least;
    for (const auto& row : rows) width = std::max(width, static_cast<int>(row.book.size()));
    return width;
}

double ms(const Measured& m) {
    return m.seconds * 1000;
}

}  // namespace

const char* runnerName(Runner runner) {
    return runnerNames[runner];
}

// A comma goes in front of a digit when the digits left, that one included, are a multiple of
// three: 1234567 gets one with six left and one with three left. The test for i > 0 keeps 100000
// from starting with a comma, and the sign is put back last so that it is not counted as a digit.
std::string grouped(long long number) {
    std::string digits = std::to_string(number < 0 ? -number : number), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return number < 0 ? "-" + out : out;
}

// Sorts its own copy, so the caller's values keep their order. There must be at least one value;
// of an even number the upper middle one is taken, so 1, 2, 3, 4 gives 3.
double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each runner's median milliseconds, one line per book, then the ratios:
// for each pair of rounds, one in each order, the geometric mean of its two
// rounds' ratios, which leaves out the order's effect; the median of those,
// which a change of load between rounds leaves alone.
template <class Milliseconds>
void printRatios(const std::vector<BookRow>& rows, Milliseconds of) {
    int width = bookWidth(rows, 4);
    // The first row decides for the whole table. If it has baseline rounds, every other row needs
    // them too, since the median of no values cannot be taken.
    bool baseline = !rows.empty() && !rows.front().rounds[Baseline].empty();
    std::printf("%-*s  %9s ", width, "book", "to a file");
    if (baseline) std::printf("%9s ", "baseline");
    std::printf("%9s %9s %9s %9s %9s %9s\n", "on a pty", "floor", "fewest wr", "read", "C search",
                "peer");
    for (const auto& row : rows) {
        // Worked out from the rounds and not read from row.median, because the run in the middle
        // by wall time need not be the one in the middle by processor time.
        auto median = [&](Runner r) {
            std::vector<double> values;
            for (const Measured& m : row.rounds[r]) values.push_back(of(m));
            return medianOf(values);
        };
        std::printf("%-*s  %9.2f ", width, row.book.c_str(), median(ProgramToFile));
        if (baseline) std::printf("%9.2f ", median(Baseline));
        std::printf("%9.2f %9.2f %9.2f %9.2f %9.2f %9.2f\n", median(ProgramOnTerminal),
                    median(Floor), median(FloorFewest), median(ReadAlone), median(SearchingPatcher),
                    median(Peer));
    }
    std::printf("\n%-*s  %11s %11s ", width, "book", "file/floor", "file/fewest");
    if (baseline) std::printf("%11s ", "base/file");
    std::printf("%11s %11s %11s\n", "fewest/floor", "pty/file", "file/peer");
    for (const auto& row : rows) {
        // Rounds are matched by index, so x[i] and y[i] must come from the same round; y is read
        // as far as x goes.
        auto ratio = [&](Runner a, Runner b) {
            const auto &x = row.rounds[a], &y = row.rounds[b];
            std::vector<double> values;
            // An effect of the order that multiplies one round's ratio by k and divides the
            // other's by k cancels under the root: 2.4 and 1.5 give sqrt(3.6), about 1.90. An odd
            // last round has no partner and is left out, so five rounds give two values. Writing i
            // + 1 < size, not i < size - 1, keeps an empty vector from wrapping round.
            for (std::size_t i = 0; i + 1 < x.size(); i += 2)
                values.push_back(std::sqrt(of(x[i]) / of(y[i]) * (of(x[i + 1]) / of(y[i + 1]))));
            // Reached with a single round, which makes no pair: its plain ratio stands, with the
            // effect of the order still in it.
            if (values.empty()) values.push_back(of(x[0]) / of(y[0]));
            return medianOf(values);
        };
        // Ten places and the "x" fill the eleven of the heading; the two widths have to change
        // together.
        std::printf("%-*s  %10.2fx %10.2fx ", width, row.book.c_str(), ratio(ProgramToFile, Floor),
                    ratio(ProgramToFile, FloorFewest));
        if (baseline) std::printf("%10.2fx ", ratio(Baseline, ProgramToFile));
        std::printf("%10.2fx %10.2fx %10.2fx\n", ratio(FloorFewest, Floor),
                    ratio(ProgramOnTerminal, ProgramToFile), ratio(ProgramToFile, Peer));
    }
}

void printTimes(const std::vector<BookRow>& rows, int runs) {
    std::printf("Whole runs in milliseconds, the median of %d, then the ratios of their times:\n\n",
                runs);
    printRatios(rows, [](const Measured& m) { return ms(m); });
    std::printf(
        "\nThe floor is handed the ranges to zero, the writes and syncs quillfader made on\n"
        "the book and what it wrote to standard output, and does only that I/O: the book\n"
        "read once in the program's 64 KiB pieces, the same writes and syncs in the same\n"
        "order (the writes that come after their piece from final bytes kept for them),\n"
        "and the same output in 64 KiB writes. file/floor is thus the program's own cost\n"
        "over its I/O. \"fewest wr\" is the floor writing each run in one call, then,\n"
        "each time 4 MiB of heads are held and at the end, a data sync and the heads\n"
        "(those less than a page apart in one call), then a sync: the least the bytes\n"
        "alone need with the heads behind a barrier. The read alone is its reads. C\n"
        "search does the job with a 16-byte search of its own. Each ratio is the median\n"
        "over the pairs of rounds, one in each order, of the geometric mean of the\n"
        "pair's two ratios.\n");
}

void printProcessorTimes(const std::vector<BookRow>& rows) {
    std::printf(
        "\nProcessor time (user and system) in milliseconds, the same way; what a busy\n"
        "machine's wait for a processor does not add to:\n\n");
    printRatios(rows, [](const Measured& m) { return 1000 * m.processorSeconds; });
}

void printCounts(const std::vector<BookRow>& rows) {
    // Runner names are printed two places in, hence the 2. The terminal runner's name is the
    // longest, 38 characters, which makes 40; a longer name added to the table has to be measured
    // here instead.
    int width = 2 + static_cast<int>(std::string(runnerNames[ProgramOnTerminal]).size());
    bool baseline = !rows.empty() && !rows.front().rounds[Baseline].empty();
    width = std::max(width, bookWidth(rows, 4));
    std::printf("\nSystem calls, bytes read and peak memory of those median runs:\n\n");
    std::printf("%-*s  %12s %12s %16s %13s\n", width, "book, run", "read calls", "write calls",
                "bytes read/book", "peak RSS MiB");
    for (const auto& row : rows) {
        std::printf("%s (quillfader on the book: %s write calls, %s data syncs, %s syncs)\n",
                    row.book.c_str(), grouped(row.logged.writes).c_str(),
                    grouped(row.logged.dataSyncs).c_str(), grouped(row.logged.syncs).c_str());
        for (std::size_t r = 0; r < runnerCount; ++r) {
            // A baseline that did not run has no measurements behind its median entry, so its line
            // is left out.
            if (r == Baseline && !baseline) continue;
            // All the figures of a line come from this one run, so they belong together, unlike
            // medians taken column by column.
            const Measured& m = row.median[r];
            std::printf("  %-*s  %12s %12s %15.3fx %13.1f\n", width - 2, runnerNames[r],
                        grouped(m.readCalls).c_str(), grouped(m.writeCalls).c_str(),
                        static_cast<double>(m.bytesRead) / static_cast<double>(row.size),
                        static_cast<double>(m.peakKib) / 1024);
        }
    }
    std::printf(
        "\nCalls and bytes are the kernel's counts for the whole process (syscr, syscw and\n"
        "rchar of /proc/PID/io), starting it included: quillfader's writes hold those to\n"
        "standard output too, and the floor's reads its lists and the output it copies.\n"
        "The floor's write calls, checked on each run, are quillfader's on the book and\n"
        "one for each 64 KiB of its output. The peer maps the book, so\n"
        "its reads of the book are page faults and not counted. Peak RSS is wait4's\n"
        "ru_maxrss.\n");
}

}  // namespace quillfader::bench
