// quillfader-check: tells what a run of quillfader started in the current
// folder would do, without writing anything; or how many tagged scripts
// books still hold.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "checker/report_text.h"
#include "platform/standard_descriptors.h"

namespace {

using namespace quillfader;

constexpr const char* usage =
    "usage: quillfader-check [--list] [BOOK...]\n"
    "\n"
    "Without BOOK: reads the command file !!!!!!!!.!!C in the current folder as\n"
    "quillfader does and tells what a run started here would do: the target book,\n"
    "the scripts the run patches and the screen it ends on. Nothing is written.\n"
    "With BOOK: tells how many tagged scripts each book still holds.\n"
    "\n"
    "  --list      print the marker offset and length of each script, one a line\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "\n"
    "Exit status: 0 when the run would end silently, or no BOOK holds a tagged\n"
    "script; 1 when it would end on the error screen or fail, or a BOOK still\n"
    "holds one or cannot be read; 2 for a bad argument.\n";

void say(const std::string& text) {
    std::fputs(text.c_str(), stdout);
}

// True when there was something to say.
bool complain(const std::string& problem) {
    if (problem.empty()) return false;
    std::fprintf(stderr, "quillfader-check: %s\n", problem.c_str());
    return true;
}

}  // namespace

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
            options = false;
        } else if (options && arg.starts_with("-") && arg.size() > 1) {
            std::fprintf(stderr, "quillfader-check: unknown option '%s'\n%s", argv[i], usage);
            return 2;
        } else {
            books.emplace_back(arg);
        }
    }

    FileSystem& fs = systemFileSystem();
    if (books.empty()) {
        DryRun run = dryRun(fs);
        say(dryRunText(run, list));
        std::fflush(stdout);
        return complain(dryRunProblem(run)) ? 1 : 0;
    }
    bool anyProblem = false;
    for (const std::string& name : books) {
        BookCheck book = checkBook(fs, name);
        say(bookText(book, list));
        std::fflush(stdout);
        anyProblem = complain(bookProblem(book)) || anyProblem;
    }
    return anyProblem ? 1 : 0;
}
