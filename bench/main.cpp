// quillfader-bench: quillfader against the least I/O the job needs, a C
// program of its design and a short script, side by side, on generated books,
// each run in a process of its own as a user runs it. Every run that writes
// must leave the bytes that quillfader's run to a file leaves.
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#include "bench/books.h"
#include "bench/file.h"
#include "bench/spawn.h"
#include "bench/table.h"
#include "command/command_file.h"

namespace {

using namespace quillfader::bench;
namespace fs = std::filesystem;

// Times several ways of patching the same generated books and stops at the first one that leaves
// other bytes than expected. Control runs from main through parse to one Bench, whose measure
// takes a book at a time: an untimed, logged run of the program sets the reference bytes, the
// zeroed ranges, the call log and the saved output, and the timed rounds that follow are held
// against these. The order matters, since the floor is fed with what that first run left. Failed
// checks travel as exceptions to main, which returns 1, while a wrong command line ends the
// process with 2 before a folder is made.
constexpr const char* usage =
    "usage: quillfader-bench [--dir FOLDER] [--runs N] [--program PATH]\n"
    "                        [--baseline PATH] [--quick]\n"
    "\n"
    "Patches six generated books with quillfader (standard output to a file, and\n"
    "on an 80x25 pseudo-terminal), with the floor (handed the ranges to zero, the\n"
    "writes and syncs quillfader made and its standard output, it does only those\n"
    "reads, writes and syncs, and writes that output; and once more writing each\n"
    "batch of writes in one call and the heads behind a data sync), with a C program\n"
    "that searches, and with a Python peer; times the floor's reads alone; checks\n"
    "that all leave the same bytes and that the floor makes as many write calls on\n"
    "the book as quillfader makes, and one for each 64 KiB of its output, and prints\n"
    "times, ratios to the floor, system calls, bytes read and peak memory. The runs\n"
    "of each round go in turn, the other way round every other round, and each\n"
    "ratio is the median over those pairs of rounds.\n"
    "\n"
    "  --dir FOLDER     where the books are made (default: the temporary folder);\n"
    "                   a RAM-backed one such as /dev/shm shows the program's own\n"
    "                   work, one on a disk adds the syncs' cost\n"
    "  --runs N         pairs of rounds, one in each order (default 3): 2N timed\n"
    "                   runs of each, of which the median counts\n"
    "  --program PATH   the quillfader to measure (default: the one built with this)\n"
    "  --baseline PATH  another quillfader run beside it, as a column of its own\n"
    "                   with its ratio to the program's run to a file\n"
    "  --quick          small books, one run each, only the checks\n";

// The defaults stand for a plain call without arguments. The paths given by the user are made
// absolute in parse, because they are used after a change of folder.
struct Options {
    fs::path dir = fs::temp_directory_path();
    int runs = 3;
    std::string program = QUILLFADER_PATH;
    std::string baseline;  // none when empty
    bool quick = false;
};

// Ends through std::exit, which does not unwind the stack. It is called from parse, before a
// WorkFolder exists; called later, it would leave that folder behind. Failures after that point
// are thrown instead.
[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "quillfader-bench: %s\n%s", message.c_str(), usage);
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Moves i on as it takes the word after the option, so that the loop does not read that
        // word as an option of its own. The word is taken whatever it looks like: "--dir --quick"
        // names a folder called --quick.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) fail(std::string(arg) + " wants a value");
            return argv[++i];
        };
        if (arg == "--dir") {
            options.dir = fs::absolute(value());  // the runs start in folders of their own
        } else if (arg == "--runs") {
            // atoi gives 0 for text that does not start with a number, so "--runs x" is refused by
            // the check for less than 1, while "5x" counts as 5.
            options.runs = std::atoi(value());
            if (options.runs < 1) fail("--runs wants a count of 1 or more");
        } else if (arg == "--program") {
            options.program = fs::absolute(value()).string();
        } else if (arg == "--baseline") {
            options.baseline = fs::absolute(value()).string();
        } else if (arg == "--quick") {
            options.quick = true;
        } else if (arg == "--help") {
            std::fputs(usage, stdout);
            std::exit(0);
        } else {
            fail("unknown argument '" + std::string(arg) + "'");
        }
    }
    // Done after the loop, so that --quick wins over --runs in whichever order the two were given.
    if (options.quick) options.runs = 1;
    return options;
}

// The interpreter itself, not a launcher in front of it that would be timed too.
std::string pythonPath() {
    // The shell's complaint about a missing python3 goes to /dev/null; the case shows as no line
    // at all. An interpreter that does not know its own path prints an empty line, which leaves
    // path empty once the newline is gone. Both end in the same exception.
    FILE* pipe = ::popen("python3 -c 'import sys; print(sys.executable)' 2>/dev/null", "r");
    if (!pipe) throw std::runtime_error("cannot start python3");
    char line[4096] = {};
    bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    std::string path(line);
    if (!path.empty() && path.back() == '\n') path.pop_back();
    if (!got || path.empty()) throw std::runtime_error("python3 is needed for the peer");
    return path;
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The kinds of write_log.c's records, counted.
Logged countLogged(const fs::path& log) {
    std::string bytes = readAll(log);
    Logged logged;
    // A record is four native 64-bit numbers, 32 bytes, with the kind first, laid out as struct
    // Call in floor.c. An incomplete record at the end is not counted: 70 bytes hold two records
    // and 6 bytes that are passed over. The kind is copied out with memcpy since the string's
    // bytes carry no promise of alignment for an integer.
    for (std::size_t at = 0; at + 4 * sizeof(std::int64_t) <= bytes.size();
         at += 4 * sizeof(std::int64_t)) {
        std::int64_t kind;
        std::memcpy(&kind, bytes.data() + at, sizeof kind);
        ++(kind == 0 ? logged.writes : kind == 1 ? logged.dataSyncs : logged.syncs);
    }
    return logged;
}

// Whether the books are in memory: a sync then costs nothing.
std::string fileSystemOf(const fs::path& folder) {
    struct statfs s {};
    if (::statfs(folder.c_str(), &s) != 0) return "file system unknown";
    switch (static_cast<unsigned long>(s.f_type)) {
        case TMPFS_MAGIC:
        case RAMFS_MAGIC:
            return "in RAM (tmpfs)";
        case EXT4_SUPER_MAGIC:
            return "on a disk (ext2/3/4)";
        case XFS_SUPER_MAGIC:
            return "on a disk (XFS)";
        case BTRFS_SUPER_MAGIC:
            return "on a disk (Btrfs)";
        default: {
            // Room for the longest text: 14 characters up to and including "0x", 16 hexadecimal
            // digits of a 64-bit number and the closing zero make 31.
            char type[32];
            std::snprintf(type, sizeof type, "file system 0x%lx",
                          static_cast<unsigned long>(s.f_type));
            return type;
        }
    }
}

// The benchmark's own folder, removed at the end however the run ends.
struct WorkFolder {
    // The process number in the name keeps two benchmarks that run at once in the same dir apart.
    // Making "run" makes the folders above it as well.
    explicit WorkFolder(const fs::path& dir)
        : path(dir / ("quillfader-bench-" + std::to_string(::getpid()))) {
        fs::create_directories(path / "run");
    }
    ~WorkFolder() {
        // The overload with an error code does not report a failed removal by throwing. An
        // exception leaving a destructor would end the process, and this one also runs while
        // another exception is on its way to main.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

// Holds the files of one book at a time, under names that each book uses again. original_ is the
// book as made and stays unchanged, book_ is the copy a run works on, and reference_ holds the
// bytes the first run left. Whether reference_ exists decides what runOnce does with a finished
// book, so measure has to remove it before the next book.
class Bench {
  public:
    Bench(const Options& options, const fs::path& folder)
        : options_(options),
          python_(pythonPath()),
          original_(folder / "original.tbk"),
          reference_(folder / "reference.tbk"),
          ranges_(folder / "ranges.bin"),
          calls_(folder / "calls.bin"),
          plan_(folder / "plan.bin"),
          stdout_(folder / "stdout.txt"),
          output_(folder / "output.txt"),
          run_(folder / "run"),
          book_(run_ / "book.tbk") {
        // Relies on the Runner values going from 0 up to runnerCount without gaps. Their order is
        // the order of a round; the baseline takes part when a path was given for it.
        for (std::size_t r = 0; r < runnerCount; ++r)
            if (r != Baseline || !options.baseline.empty())
                runners_.push_back(static_cast<Runner>(r));
    }

    // Throws at the first run that fails or differs, so a row that is returned has passed all its
    // checks. The tagged count from makeBook goes into the command file of each program run.
    BookRow measure(const BookKind& kind) {
        BookRow row{describe(kind), kind.plan.size};
        int tagged = makeBook(kind, original_.string());
        // An untimed run to a file sets the bytes, the floor's ranges and the
        // calls it makes again.
        fs::remove(calls_);
        runOnce(ProgramToFile, tagged, row.book, true);
        if (tagged > 0 && sameBytes(original_, reference_))
            throw std::runtime_error(row.book + ": quillfader left the book as it was");
        writeZeroedRanges(original_, reference_, ranges_);
        // Later runs are given stdout_ for their own output, so the program's text is put aside
        // here for the floor to write again.
        fs::copy_file(stdout_, output_, fs::copy_options::overwrite_existing);
        // Rounded up to whole pieces, to match the floor's copyOutput, which makes one call for
        // each: 0 bytes give 0, 65,536 give 1 and 65,537 give 2.
        outputPieces_ = static_cast<long long>((fs::file_size(output_) + 65535) / 65536);
        // The floor ends with an error when it cannot open its list of calls, whereas an empty
        // list is a valid one with nothing to replay.
        if (!fs::exists(calls_)) File(calls_.string(), O_WRONLY | O_CREAT);  // none made
        row.logged = countLogged(calls_);
        // Has to be set, like outputPieces_, before the rounds start, as runOnce checks the
        // floor's write calls against both.
        bookWrites_ = row.logged.writes;
        checkHeadsLast(row.book);
        // The quick check runs each once; timed, each pair of rounds runs
        // them in one order and then in the other.
        int rounds = options_.quick ? 1 : 2 * options_.runs;
        for (int r = 0; r < rounds; ++r)
            for (std::size_t i = 0; i < runners_.size(); ++i) {
                // Even rounds go forwards and odd ones backwards, so a slow drift of the machine
                // weighs on early and late runners alike within a pair. With three runners, round
                // 0 runs 0, 1, 2 and round 1 runs 2, 1, 0.
                Runner runner = runners_[r % 2 ? runners_.size() - 1 - i : i];
                row.rounds[runner].push_back(runOnce(runner, tagged, row.book));
            }
        for (Runner runner : runners_) {
            // A copy is sorted, so that row.rounds keeps the order of the rounds, in which entries
            // 0 and 1, 2 and 3 and so on are the pairs.
            auto times = row.rounds[runner];
            std::sort(times.begin(), times.end(),
                      [](const Measured& a, const Measured& b) { return a.seconds < b.seconds; });
            // One whole measured run, not a mean of two, so its counts and memory belong to its
            // time. The number of rounds is even when timed, and the later of the two middle ones
            // is taken: entry 3 of 6. The quick check has entry 0 alone.
            row.median[runner] = times[times.size() / 2];
        }
        fs::remove(original_);
        // If this file stayed, the next book's first run would be compared with the old reference
        // instead of setting a new one.
        fs::remove(reference_);
        fs::remove(ranges_);
        fs::remove(calls_);
        fs::remove(output_);
        return row;
    }

    std::string programs() const {
        std::string baseline =
            options_.baseline.empty() ? "" : "\n  baseline    " + options_.baseline;
        return "  quillfader  " + options_.program + baseline +
               "\n  floor       " FLOOR_PATH "\n  C search    " SEARCHING_PATCHER_PATH
               "\n  peer        " +
               python_ + " " PEER_PATH "\n";
    }

  private:
    // The floor making the calls of a program that writes the heads last
    // (--fewest's, logged by --plan), whatever the program makes now: its
    // writes behind the piece it has read must leave the same bytes.
    void checkHeadsLast(const std::string& book) {
        freshCopy(original_, book_);
        auto run = [&](std::vector<std::string> command) {
            Measured m =
                spawnMeasured({command, run_.string(), Output::File, stdout_.string(), {}});
            if (m.exitStatus != 0)
                throw std::runtime_error(book + ", floor of the heads last: exit status " +
                                         std::to_string(m.exitStatus));
            return m;
        };
        // The plan needs the book's size and the ranges, and leaves the book as it is, so the same
        // copy serves the run after it.
        run({FLOOR_PATH, "--plan", "book.tbk", ranges_.string(), plan_.string()});
        Logged planned = countLogged(plan_);
        Measured m =
            run({FLOOR_PATH, "book.tbk", ranges_.string(), plan_.string(), output_.string()});
        // Holds the floor to one write call for each planned write and each piece of output: 3
        // planned writes and 100,000 bytes of output, which are 2 pieces, must come to 5.
        if (m.writeCalls != planned.writes + outputPieces_)
            throw std::runtime_error(
                book + ", floor of the heads last: " + std::to_string(m.writeCalls) +
                " write calls for " + std::to_string(planned.writes) + " planned on the book");
        if (!sameBytes(book_, reference_))
            throw std::runtime_error(book +
                                     ", floor of the heads last: the book differs from the one "
                                     "that quillfader left");
        fs::remove(plan_);
    }

    // With `logWrites`, the writes and syncs the program makes on the book go
    // to calls_.
    Measured runOnce(Runner runner, int tagged, const std::string& book, bool logWrites = false) {
        freshCopy(original_, book_);
        fs::path commandFile = run_ / std::string(quillfader::commandFileName);
        // These three read a command file, which is written anew for each run; the other runners
        // get the book's name as an argument.
        bool program = runner == ProgramToFile || runner == Baseline || runner == ProgramOnTerminal;
        if (program)
            quillfader::tools::writeCommandFile(commandFile,
                                                {"source.tbk", "book.tbk", tagged, ""});

        Launch launch{{}, run_.string(), Output::File, stdout_.string(), {}};
        if (program) launch.command = {runner == Baseline ? options_.baseline : options_.program};
        if (runner == ProgramOnTerminal) launch.output = Output::Terminal;
        if (logWrites) {
            // The caller's own sanitizer options are kept in front, and the added one follows
            // after a colon, their separator.
            const char* asan = std::getenv("ASAN_OPTIONS");
            launch.environment = {
                "LD_PRELOAD=" WRITE_LOG_PATH, "QUILLFADER_WRITE_LOG=" + calls_.string(),
                "QUILLFADER_WRITE_LOG_BOOK=" + (fs::canonical(run_) / book_.filename()).string(),
                // The sanitizers' runtime is then not the first library.
                std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0"};
        }
        if (runner == Floor)
            launch.command = {FLOOR_PATH, "book.tbk", ranges_.string(), calls_.string(),
                              output_.string()};
        if (runner == FloorFewest)
            launch.command = {FLOOR_PATH, "--fewest", "book.tbk", ranges_.string(),
                              output_.string()};
        if (runner == ReadAlone) launch.command = {FLOOR_PATH, "--read", "book.tbk"};
        if (runner == SearchingPatcher) launch.command = {SEARCHING_PATCHER_PATH, "book.tbk"};
        if (runner == Peer) launch.command = {python_, PEER_PATH, "book.tbk"};
        Measured m = spawnMeasured(launch);

        auto fault = [&](const std::string& what) {
            return std::runtime_error(book + ", " + runnerName(runner) + ": " + what);
        };
        if (m.exitStatus != 0) throw fault("exit status " + std::to_string(m.exitStatus));
        // Checked for this runner alone: FloorFewest plans its own calls, so its count may differ.
        // With 200 logged writes and 130,000 bytes of output, which are 2 pieces, the floor must
        // make 202.
        if (runner == Floor && m.writeCalls != bookWrites_ + outputPieces_)
            throw fault(std::to_string(m.writeCalls) + " write calls where quillfader made " +
                        std::to_string(bookWrites_) + " on the book and its output is " +
                        std::to_string(outputPieces_) + " pieces");
        if (program && fs::exists(commandFile))
            throw fault("the command file is still there: the scan did not finish");
        // The exit status was 0 to get here, so this finds a run that showed an error and still
        // ended normally. The message quotes the last 400 bytes; the min keeps the subtraction
        // from wrapping when the output is shorter.
        if (runner == ProgramToFile || runner == Baseline) {
            std::string output = readAll(stdout_);
            if (output.find("ERROR:") != std::string::npos)
                throw fault(
                    "the run ended on the error screen:\n..." +
                    output.substr(output.size() - std::min<std::size_t>(output.size(), 400)));
        }
        if (runner == ReadAlone) return m;  // it leaves the book as it was
        // The rename takes book_ away, which is fine because each run starts by copying original_
        // to that name again.
        if (!fs::exists(reference_))
            fs::rename(book_, reference_);  // the first run to a file sets the bytes
        else if (!sameBytes(book_, reference_))
            throw fault("the book differs from the one that quillfader left");
        return m;
    }

    // A reference, so the Options given to the constructor must outlive the Bench.
    const Options& options_;
    std::string python_;
    fs::path original_, reference_, ranges_, calls_, plan_, stdout_, output_, run_, book_;
    std::vector<Runner> runners_;  // those that run, in the order of a round
    long long bookWrites_ = 0;
    // The 64 KiB pieces of quillfader's standard output, which the floor
    // writes one to a call.
    long long outputPieces_ = 0;
};

}  // namespace

// The folder is declared before the bench and so goes after it. When a check throws, both are gone
// before the handler prints, and the message is what remains of the failed book.
int main(int argc, char** argv) {
    Options options = parse(argc, argv);
    try {
        WorkFolder folder(options.dir);
        Bench bench(options, folder.path);
        auto books = benchmarkBooks(options.quick);
        std::printf("quillfader-bench: %zu books in %s, %s%s\n%s\n", books.size(),
                    folder.path.c_str(), fileSystemOf(folder.path).c_str(),
                    options.quick ? ", quick check" : "", bench.programs().c_str());
        std::vector<BookRow> rows;
        for (const auto& kind : books) {
            rows.push_back(bench.measure(kind));
            if (options.quick) std::printf("same bytes: %s\n", rows.back().book.c_str());
            // Output to a pipe or file is held back in a buffer; flushing after each book lets a
            // reader follow a long run.
            std::fflush(stdout);
        }
        if (!options.quick) {
            printTimes(rows, 2 * options.runs);
            printProcessorTimes(rows);
            printCounts(rows);
        }
        // Reached when no run has thrown, which is what lets it speak for all of them.
        std::printf(
            "\nEvery run left the bytes that quillfader's run to a file left, and the floor\n"
            "made as many write calls on the book as quillfader made, and one for each\n"
            "64 KiB of its output.\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quillfader-bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
