// quillfader-mkbook: makes a tagged book, and the command file beside it, for
// demos, tests and benchmarks.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "command/command_file.h"
#include "tools/book_maker.h"

namespace {

using namespace quillfader::tools;

constexpr const char* usage =
    "usage: quillfader-mkbook [options] BOOK\n"
    "\n"
    "Writes BOOK as the first pass would leave it: random filler holding tagged\n"
    "scripts (a length word, the tag marker, the script text).\n"
    "\n"
    "  --size BYTES        size of the book (default 1048576)\n"
    "  --scripts N         number of tagged scripts (default 10)\n"
    "  --min-length N      shortest script text, marker included (default 100)\n"
    "  --max-length N      longest script text (default 4000, at most 65535)\n"
    "  --seed N            seed of the filler and the placing (default 1)\n"
    "  --filler KIND       random (default) or dashes: all \"-\" after a clean\n"
    "                      16-byte head\n"
    "  --command-file      also write !!!!!!!!.!!C beside BOOK\n"
    "  --old-name NAME     OldName in the command file (default source.tbk)\n"
    "  --tagged-objs N     TaggedObjs in the command file (default: the scripts)\n"
    "  --message TEXT      Message in the command file (default: none)\n"
    "  --list              print the offset and length of each script\n"
    "  --help              show this text\n"
    "  --version           show the version\n";

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "quillfader-mkbook: %s\n%s", message.c_str(), usage);
    std::exit(2);
}

long long number(std::string_view option, const char* text) {
    long long value = 0;
    std::string_view digits(text);
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        fail(std::string(option) + " wants a whole number, not '" + std::string(digits) + "'");
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    BookPlan book;
    CommandPlan command{"source.tbk", "", -1, ""};
    bool withCommandFile = false, list = false;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) fail(std::string(arg) + " wants a value");
            return argv[++i];
        };
        if (arg == "--help") {
            std::fputs(usage, stdout);
            return 0;
        } else if (arg == "--version") {
            std::puts("quillfader-mkbook " QUILLFADER_VERSION);
            return 0;
        } else if (arg == "--size") {
            long long size = number(arg, value());
            if (size < 0) fail("--size cannot be negative");
            book.size = static_cast<std::uint64_t>(size);
        } else if (arg == "--scripts") {
            book.scripts = static_cast<int>(number(arg, value()));
        } else if (arg == "--min-length") {
            book.minLength = static_cast<int>(number(arg, value()));
        } else if (arg == "--max-length") {
            book.maxLength = static_cast<int>(number(arg, value()));
        } else if (arg == "--seed") {
            book.seed = static_cast<std::uint64_t>(number(arg, value()));
        } else if (arg == "--filler") {
            std::string_view kind = value();
            if (kind == "random")
                book.filler = Filler::Random;
            else if (kind == "dashes")
                book.filler = Filler::Dashes;
            else
                fail("--filler is random or dashes, not '" + std::string(kind) + "'");
        } else if (arg == "--command-file") {
            withCommandFile = true;
        } else if (arg == "--old-name") {
            command.oldName = value();
        } else if (arg == "--tagged-objs") {
            command.taggedObjs = number(arg, value());
        } else if (arg == "--message") {
            command.message = value();
        } else if (arg == "--list") {
            list = true;
        } else if (arg.starts_with("--") || !path.empty()) {
            fail("unknown argument '" + std::string(arg) + "'");
        } else {
            path = arg;
        }
    }
    if (path.empty()) fail("name the book to write");

    try {
        auto scripts = writeBook(path, book);
        if (list)
            for (const auto& s : scripts)
                std::printf("%llu %d\n", static_cast<unsigned long long>(s.marker), s.length);
        if (withCommandFile) {
            auto target = std::filesystem::path(path);
            command.newName = target.filename().string();
            if (command.taggedObjs < 0) command.taggedObjs = book.scripts;
            auto folder =
                target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
            writeCommandFile((folder / quillfader::commandFileName).string(), command);
        }
    } catch (const std::invalid_argument& e) {
        fail(e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quillfader-mkbook: %s\n", e.what());
        return 1;
    }
    return 0;
}
