// The benchmark's report: the times side by side, then the system calls,
// bytes read and memory of each run.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/spawn.h"

namespace quillfader::bench {

// The ways each book is patched, in the order of the columns.
enum Runner : std::size_t {
    ProgramToFile,
    Baseline,  // a second quillfader, to a file, when one is given
    ProgramOnTerminal,
    Floor,
    FloorFewest,
    ReadAlone,
    SearchingPatcher,
    Peer,
    runnerCount
};

const char* runnerName(Runner runner);  // "floor (bench/floor.c)" and the like

// What quillfader's run did on the book, as write_log.c logged it.
struct Logged {
    long long writes = 0;
    long long dataSyncs = 0;  // fdatasync
    long long syncs = 0;      // fsync
};

struct BookRow {
    std::string book;
    std::uint64_t size = 0;
    // Each runner's runs, one a round, none for one that did not run; in a
    // round the runners go one after the other, so the machine's load is
    // much the same for all of them, and every other round the other way
    // round, so each pair of rounds has each runner before and after each
    // other one.
    std::array<std::vector<Measured>, runnerCount> rounds{};
    std::array<Measured, runnerCount> median{};  // each runner's run of median time
    Logged logged{};
};

void printTimes(const std::vector<BookRow>& rows, int runs);
void printProcessorTimes(const std::vector<BookRow>& rows);
void printCounts(const std::vector<BookRow>& rows);

std::string grouped(long long number);  // 100000 as "100,000"

}  // namespace quillfader::bench
