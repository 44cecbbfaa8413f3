// Runs a program as a user runs it, in a folder of its own, and measures the
// run: the time from start to exit, peak resident memory, and what the kernel
// counted of its reads and writes. The program is started through the small
// launcher program, so that its peak memory is not that of the benchmark it
// would otherwise be forked from.
#pragma once

#include <string>
#include <vector>

namespace quillfader::bench {

enum class Output {
    File,      // standard output to a file, standard input from /dev/null,
               // no controlling terminal
    Terminal,  // an 80x25 pseudo-terminal as the controlling terminal and
               // the standard streams, drained as it is written
};

struct Launch {
    std::vector<std::string> command;  // the program's path first
    std::string folder;                // the current directory of the run
    Output output = Output::File;
    std::string outputFile;                // with Output::File
    std::vector<std::string> environment;  // "NAME=value", put over the benchmark's own
};

struct Measured {
    double seconds = 0;
    int exitStatus = -1;  // 128 + the signal when one ended it
    long peakKib = 0;
    long long readCalls = 0;  // every read, pread, readv and the like
    long long writeCalls = 0;
    long long bytesRead = 0;      // through those calls; pages mapped are not counted
    double processorSeconds = 0;  // user and system; what waiting for a processor
                                  // on a busy machine does not add to
};

// Throws std::runtime_error when the program cannot be started, or when it has
// not ended within ten minutes (a key wait, say; it is killed then).
Measured spawnMeasured(const Launch& launch);

}  // namespace quillfader::bench
