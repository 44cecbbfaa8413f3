// quillfader-check: tells what a run of quillfader started in the current
// folder would do, without writing anything; or how many tagged scripts
// books still hold.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "checker/likely_causes.h"
#include "checker/report_text.h"
#include "platform/standard_descriptors.h"
#include "runtime/visible_bytes.h"

namespace {

using namespace quillfader;

// Goes to standard output for --help and to standard error after an unknown option. The exit
// statuses it promises are the values main returns, so a change to either needs the other.
constexpr const char* usage =
    "usage: quillfader-check [--list] [BOOK...]\n"
    "\n"
    "Without BOOK: reads the command file !!!!!!!!.!!C in the current folder as\n"
    "quillfader does and tells what a run started here would do: the target book,\n"
    "the scripts the run patches and the screen it ends on. Nothing is written.\n"
    "With BOOK: tells how many tagged scripts each book still holds.\n"
    "\n"
    "The verdict goes to standard output, once, with the likely cause of the end\n"
    "where it can tell; control bytes from the files show as \\xHH. Standard\n"
    "error tells only what kept the check itself from its work, naming the file.\n"
    "\n"
    "  --list      print the marker offset and length of each script, one a line\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "\n"
    "Exit status: 0 when the run would end silently, or no BOOK holds a tagged\n"
    "script; 1 when it would end on the error screen or fail, or a BOOK still\n"
    "holds one or cannot be read; 2 for a bad argument.\n";

// What kept the check from its work, on standard error.
void complain(const std::string& problem) {
    // The problem is passed as an argument and not as the format, so a % in a file name is printed
    // as it is.
    std::fprintf(stderr, "quillfader-check: %s\n", problem.c_str());
}

// False, after saying so, when standard output did not take the text.
bool say(const std::string& text) {
    // The flush is part of the test: the text may only sit in the buffer after fputs, and a full
    // disk would then show up first when it is written out.
    if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return true;
    complain("standard output: " + std::string(std::strerror(errno)));
    return false;
}

}  // namespace

// All arguments are read before any book is opened, so an unknown option ends with 2 before any
// verdict is printed, even when it comes after book names.
int main(int argc, char** argv) {
    if (!ensureStandardStreams()) return 1;
    bool list = false, options = true;
    std::vector<std::string> books;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (options && arg == "--help") {
            say(usage);
            return 0;
        } else if (options && arg == "--version") {
            say("quillfader-check " QUILLFADER_VERSION "\n");
            return 0;
        } else if (options && arg == "--list") {
            list = true;
        } else if (options && arg == "--") {
            // From here on each argument is a book, so one named --list can be checked after "--".
            options = false;
        } else if (options && arg.starts_with("-") && arg.size() > 1) {
            // A lone "-" does not come here, being one character long, and is taken as a book's
            // name.
            std::fprintf(stderr, "quillfader-check: unknown option '%s'\n%s",
                         visibleBytes(arg).c_str(), usage);
            return 2;
        } else {
            books.emplace_back(arg);
        }
    }

    FileSystem& fs = systemFileSystem();
    if (books.empty()) {
        // Has a name so that it lives to the end of the block; an unnamed temporary would be gone
        // before dryRun starts.
        const RunsOwnDescriptors asTheRunHolds;
        DryRun run = dryRun(fs);
        // A verdict that could not be printed gives 1, even when the run would have ended
        // silently.
        if (!say(dryRunText(run, list, likelyCauses(fs, run)))) return 1;
        return run.end == RunEnd::Silent ? 0 : 1;
    }
    bool anyProblem = false;
    for (const std::string& name : books) {
        BookCheck book = checkBook(fs, name);
        // A book that fails does not stop the loop: its text is still printed and the books after
        // it are still checked.
        if (book.error) complain(bookFailure(book));
        if (!say(bookText(book, list))) return 1;
        anyProblem = anyProblem || book.error || !book.scripts.empty();
    }
    return anyProblem ? 1 : 0;
}
