/*
 * Turns the end that a dry run foretold into advice, by looking again at the folder around it.
 * likelyCauses picks the path from the error screen's text: one fixed text leads to reading the
 * command file again to see which error stops it, another to a look at its raw first line, and
 * other ends to the checks of long names, script counts and failures. The count and failure checks
 * test for themselves whether they apply and return nothing otherwise, so their results can simply
 * be joined. Several helpers catch the errors of their own reading and answer with nothing, so
 * that a cause which cannot be confirmed is left out.
 */
#include "checker/likely_causes.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include "checker/report_text.h"
#include "command/run_end_texts.h"
#include "runtime/canonical_path.h"
#include "runtime/run_error.h"
#include "runtime/visible_bytes.h"

namespace quillfader {
namespace {

using Causes = std::vector<std::string>;

constexpr int channel = 1;  // of a table of its own
constexpr std::string_view header = "[Quillfader]";
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
// Has to stay equal to valueBytes in read_command_file.cpp, or the warning about a cut name would
// start at the wrong length.
constexpr std::size_t nameBytes = 999;  // what a run keeps of a name's value
constexpr std::size_t shownBytes = 40;  // of a first line that is no header

std::string quoted(std::string_view bytes) {
    std::string text = "'";
    text += visibleBytes(bytes);
    return text + "'";
}

// Folds only A to Z, by adding 32 ('A', 65, becomes 'a', 97). Other bytes must match exactly, so
// accented letters that differ in case count as different.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return std::ranges::equal(a, b, {}, lower, lower);
}

// Strips spaces only, not tabs. A line of nothing but spaces gives an empty view; otherwise the
// result points into the caller's bytes and must not outlive them.
std::string_view withoutBlanks(std::string_view line) {
    std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

// The first line as a run reads it: up to the first CR, 00h bytes dropped.
Causes headerCauses(std::string_view line) {
    Causes causes;
    // The mark is named and then removed, so that the tests below judge what follows it and one
    // file can get several causes.
    if (line.starts_with(byteOrderMark)) {
        causes.push_back(
            "the file begins with a UTF-8 byte order mark (\\xef\\xbb\\xbf): save it as ANSI, "
            "without one");
        line.remove_prefix(byteOrderMark.size());
    } else if (line.starts_with("\xFF\xFE") || line.starts_with("\xFE\xFF")) {
        // Nothing further is tested: in two-byte text the later comparisons would only add
        // misleading causes.
        return {"the file is saved as UTF-16 (Unicode): save it as ANSI"};
    }
    // The line was read up to a CR, so an LF inside it means that lines ran together.
    // "[Quillfader]" LF "OldName=a" is cut to "[Quillfader]", which then passes as the header and
    // leaves this as the only cause.
    if (std::size_t feed = line.find('\n'); feed != std::string_view::npos) {
        causes.push_back(
            "its lines end with LF alone, where each needs CR LF: a run reads the whole file as "
            "one line");
        line = line.substr(0, feed);
    }
    if (line == header) return causes;
    std::string_view bare = withoutBlanks(line);
    // The tests go from the nearest miss to the farthest. The last, which shows the line as it is,
    // speaks only when no cause was found above, since a mark or bare LF already explains the
    // failure.
    if (bare == header)
        causes.push_back("the header line has blanks around " + std::string(header) +
                         ": it must be that line exactly");
    else if (sameIgnoringCase(bare, header))
        causes.push_back("the header reads " + quoted(bare) + ": it must be " +
                         std::string(header) + ", in this letter case");
    else if (causes.empty())
        causes.push_back("the first line is " + quoted(line.substr(0, shownBytes)) +
                         (line.size() > shownBytes ? "..." : "") + ", not " + std::string(header));
    return causes;
}

// A near name a file meant as the command file may have: another letter
// case, the .txt that Notepad adds, a trailing blank.
std::optional<std::string> nearName(FileSystem& fs, const Text& absolute) {
    // Cuts the command file's name off the end and keeps the separator, so `absolute` must be a
    // path that ends with that name.
    const std::string folder = absolute.substr(0, absolute.size() - commandFileName.size());
    for (std::string_view base : {"!!!!!!!!.!!C", "!!!!!!!!.!!c"})
        for (std::string_view tail : {"", " ", ".txt", ".TXT", ".txt "}) {
            std::string name = std::string(base) + std::string(tail);
            // The exact name is the one just found missing, so offering it as a near name would
            // make no sense.
            if (name == commandFileName) continue;
            auto status = fs.status(folder + name);
            if (status && status->regular) return name;
        }
    return std::nullopt;
}

// Two errors get plain words besides their text. An empty file and one that starts with 1Ah raise
// the same error, so the sentence names both.
std::string readingCause(const RunError& failure) {
    const int error = failure.number();
    std::string cause = "reading it fails with " + errorWithNumber(error, failure.systemCode());
    if (error == err::InputPastEndOfFile) cause += ": it is empty, or begins with the end mark 1Ah";
    if (error == err::Overflow) cause += ": TaggedObjs does not fit a signed 32-bit count";
    return cause;
}

Causes notLaunchedCauses(FileSystem& fs) {
    // The absolute path is settled before the read, because both the status test and the search
    // for a near name need it when the read fails.
    CanonicalName canonical;
    try {
        canonical = canonicalPath(Text(commandFileName), fs);
    } catch (const RunError& error) {
        return {"the current folder cannot be named: \"" + std::string(errorText(error.number())) +
                "\""};
    }
    ChannelTable channels(fs);
    // Takes the values of this second reading, so that the dry run's own record stays as it was.
    CommandFile scratch;
    try {
        // The returned status does not matter here: without a RunError there is no reading failure
        // to explain, and the list stays empty.
        readCommandFile(channels, scratch);
        return {};
    } catch (const RunError& error) {
        // A file the system will not show, as in a folder without search
        // permission or behind a loop of links, is not a missing one.
        if (fs.status(canonical.absolute) || error.number() != err::FileNotFound)
            return {readingCause(error)};
    }
    if (auto near = nearName(fs, canonical.absolute))
        return {"there is no " + std::string(commandFileName) + " here, but there is " +
                quoted(*near) + ": the name must be " + std::string(commandFileName) +
                " exactly (in Notepad, Save as type: All Files)"};
    return {"there is no file " + std::string(commandFileName) + " in the current folder"};
}

// The first line, and the length of the last value each name key gave.
struct RawLines {
    Text first;
    // Lengths before the run cuts and trims the value. A key that does not occur keeps 0, which is
    // under the limit and gives no warning.
    std::size_t oldName = 0, newName = 0;
};

// Reads through a ChannelTable of its own, so no channel of the caller is touched. A RunError at
// any point discards what was gathered, and the caller then goes without these lines.
std::optional<RawLines> rawLines(FileSystem& fs) {
    RawLines raw;
    try {
        ChannelTable channels(fs);
        channels.open(channel, Text(commandFileName), ChannelMode::LineReading);
        raw.first = channels.readLine(channel);
        while (!channels.atEndOfLines(channel)) {
            Text line = channels.readLine(channel);
            // 8 is the length of "OldName=" and of "NewName=". A repeated key overwrites the
            // earlier length, just as readCommandFile keeps the last value: a line of 1010 bytes
            // gives 1002.
            if (line.starts_with("OldName=")) raw.oldName = line.size() - 8;
            if (line.starts_with("NewName=")) raw.newName = line.size() - 8;
        }
    } catch (const RunError&) {
        return std::nullopt;
    }
    return raw;
}

// The length counts blanks that trimming would remove, so a value of 999 bytes gives no warning,
// while one of 1000 bytes does even if the last is a blank.
void addLongName(Causes& causes, std::string_view key, std::size_t length, const Text& kept) {
    if (length > nameBytes)
        causes.push_back(std::string(key) + " has " + std::to_string(length) +
                         " bytes, and a run keeps the first " + std::to_string(nameBytes) +
                         ", trimmed: " + quoted(kept));
}

// Only Windows names have drive letters.
bool onWindows(const FileSystem& fs) {
    return fs.pathRules().driveLetters;
}

// A name that cannot be made absolute gives nothing instead of an error, so the caller drops its
// advice and the report still gets written.
std::optional<Text> absoluteOf(FileSystem& fs, const Text& name) {
    try {
        return canonicalPath(name, fs).absolute;
    } catch (const RunError&) {
        return std::nullopt;
    }
}

// One byte put in, left out or changed, or two neighbours swapped.
bool oneEditApart(std::string_view a, std::string_view b) {
    // From here `a` is never the longer one. The views are copies, so the swap does not reach the
    // caller.
    if (a.size() > b.size()) std::swap(a, b);
    if (b.size() - a.size() > 1) return false;
    // Counts the bytes the two names share from the start; the first difference decides which kind
    // of edit to test for.
    std::size_t same = 0;
    while (same < a.size() && a[same] == b[same]) ++same;
    // Skips the extra byte of the longer name. For "bok" and "book", `same` is 2, and "k" is
    // compared with "k".
    if (a.size() < b.size()) return a.substr(same) == b.substr(same + 1);
    // Equal names are no edit apart, so a name is not offered as its own neighbour.
    if (same == a.size()) return false;
    if (a.substr(same + 1) == b.substr(same + 1)) return true;
    // Two neighbours swapped: "boko" and "book" part at 2, where "ko" stands against "ok". The
    // bound comes first, as it keeps the index same + 1 and the start same + 2 within both names.
    return same + 1 < a.size() && a[same] == b[same + 1] && a[same + 1] == b[same] &&
           a.substr(same + 2) == b.substr(same + 2);
}

// The file beside a missing book whose name is nearest its own: the same
// letters in another case first, then one edit away; with how it differs.
std::optional<std::pair<std::string, std::string>> nearBook(FileSystem& fs, const Text& absolute) {
    const std::size_t cut = absolute.rfind(fs.pathRules().separator);
    if (cut == Text::npos) return std::nullopt;
    const std::string folder = absolute.substr(0, cut + 1);
    const std::string_view name = std::string_view(absolute).substr(cut + 1);
    // The folder is listed without its final separator, except a root that is nothing else:
    // "/a/b.tbk" lists "/a", but "/b.tbk" lists "/".
    std::vector<std::string> names = fs.namesIn(folder.size() > 1 ? folder.substr(0, cut) : folder);
    // Sorted, so that the same neighbour is suggested whatever order the system lists the names
    // in.
    std::ranges::sort(names);
    // Asked last in both loops, so only names that already match cost a status call, and a folder
    // of a similar name is not taken for the book.
    auto regular = [&](const std::string& other) {
        auto status = fs.status(folder + other);
        return status && status->regular;
    };
    // A whole pass for letter case comes first, so such a name wins even over a one-edit name that
    // sorts before it.
    for (const std::string& other : names)
        if (other != name && sameIgnoringCase(other, name) && regular(other))
            return std::pair(other, std::string("the same letters in another case"));
    for (const std::string& other : names)
        if (oneEditApart(other, name) && regular(other))
            return std::pair(other, std::string("one letter away"));
    return std::nullopt;
}

// Without a carriage return, find gives npos and the whole text is the first row.
std::string firstRow(const Text& screen) {
    return visibleBytes(std::string_view(screen).substr(0, screen.find('\r')));
}

Causes tallyCauses(FileSystem& fs, const DryRun& run) {
    const std::int64_t tagged = run.command.TaggedObjs;
    const auto found = static_cast<std::int64_t>(run.scripts.size());
    // Only a count above what was found is explained: 12 against 9 goes on, while 9 against 12
    // returns nothing.
    if (run.end != RunEnd::ErrorScreen || !run.targetOpened || tagged <= found) return {};
    // A book that the run itself creates holds no scripts, so the name is the likelier mistake and
    // an earlier, interrupted run is not suggested.
    if (run.targetCreated) {
        const std::string book = quoted(run.command.NewName);
        const std::string end = "a run creates " + book +
                                " empty, patches nothing, deletes the command file and ends on "
                                "the error screen with \"" +
                                firstRow(run.errorText) + "\"";
        auto absolute = absoluteOf(fs, run.command.NewName);
        // The neighbour is looked for only when NewName could be made absolute; in either case the
        // text still tells how the run would end.
        if (auto near = absolute ? nearBook(fs, *absolute) : std::nullopt)
            return {"NewName names no file here, but there is " + quoted(near->first) + " (" +
                    near->second + "): " + end + "; if " + quoted(near->first) +
                    " is the book, name it in NewName"};
        return {"NewName names no file here: " + end};
    }
    return {"TaggedObjs is more than the " + std::to_string(found) +
            " tagged scripts the book holds. If a run was cut short before, the scripts it "
            "patched are tagged no more and a run again does not count them: it ends on this "
            "screen although it finishes the book. Afterwards quillfader-check " +
            quoted(run.command.NewName) + " tells whether the book is finished (0 tagged scripts)"};
}

// The run opened the book for reading only, the system having refused it for
// writing, and its first patch fails.
std::string readOnlyBookCause(const FileSystem& fs, const DryRun& run) {
    const std::string book = quoted(run.command.NewName);  // for a POSIX shell
    const std::string what = "the book may only be read: a run fails at its first patch and ";
    // The Windows command shell does not quote with single quotes, so this branch writes its own
    // double ones instead of using `book`.
    if (onWindows(fs))
        return what + "writes nothing. It has the read-only attribute: clear it with attrib -r \"" +
               visibleBytes(run.command.NewName) + "\" or untick Read-only in its Properties";
    // This code and EPERM are told apart before the general advice, because chmod would not help
    // against a read-only mount or an immutable file.
    if (run.systemCode == EROFS)
        return what +
               "writes nothing. Its file system is mounted read-only: copy the book to a folder "
               "that can be written and name the copy in NewName";
    if (run.systemCode == EPERM)
        return what +
               "writes nothing. It is marked immutable or append-only: as root, chattr -i -a " +
               book;
    return what + "writes nothing. Give it write permission: chmod u+w " + book + ", as its owner";
}

// The book is patched by then, and the command file stays.
std::string keptCommandFileCause(FileSystem& fs, const DryRun& run) {
    std::string after = "a run patches the book, then fails and keeps the command file";
    // With TaggedObjs 0, a second run finds 0 scripts, the counts agree and no error screen
    // follows, so the addition would be false.
    if (run.command.TaggedObjs != 0)
        after +=
            "; a run again, once the file can be deleted, finds the book finished and ends on the "
            "error screen with \"this pass modified 0 tags\"";
    const Text name(commandFileName);
    auto path = absoluteOf(fs, name);
    // An unresolved path counts as an unknown status, which leaves the decision to the system's
    // code below.
    auto status = path ? fs.status(*path) : std::nullopt;
    // The file's own permission is tested before the folder is blamed, since it can be seen
    // directly and has its own remedy.
    if (status && !status->writable) {
        if (onWindows(fs))
            return "the command file has the read-only attribute: " + after +
                   ". Before the run: attrib -r " + name;
        return "the command file has no write permission: " + after +
               ". Before the run: chmod u+w " + quoted(name);
    }
    if (run.systemCode != 0)
        return "the system will not let this user delete files in the current folder: " + after +
               ". Give the user write permission on the folder";
    // With neither sign there is nothing to advise; failureCauses drops the empty string.
    return {};
}

// What the first 16 bytes of the book, where a "-" stops the run, hold.
std::string dashCause(FileSystem& fs, const DryRun& run) {
    auto path = absoluteOf(fs, run.command.NewName);
    if (!path) return {};
    std::array<std::uint8_t, 16> head{};
    std::size_t got = 0;
    try {
        FileHandle book = fs.open(*path, Access::ReadOnly);
        // The inner try keeps a failed read from skipping the close. `got` then stays 0, and the
        // search below finds nothing.
        try {
            got = fs.readAt(book, 0, head);
        } catch (const FsFailure&) {
        }
        fs.close(book);
    } catch (const FsFailure&) {
        return {};
    }
    // Searches only the bytes really read, so a book shorter than 16 bytes is not judged by the
    // filler behind them.
    auto dash = std::find(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(got), '-');
    if (dash == head.begin() + static_cast<std::ptrdiff_t>(got)) return {};
    return quoted(run.command.NewName) + " has a \"-\" at offset " +
           std::to_string(dash - head.begin()) +
           ", among its first 16 bytes, where a ToolBook book has none: it is not a tagged book, "
           "or NewName names the wrong file";
}

Causes failureCauses(FileSystem& fs, const DryRun& run) {
    if (run.end != RunEnd::Failure) return {};
    // The failure may concern either file, so the name is compared before the book is blamed.
    const bool onBook = run.targetOpened && run.file == run.command.NewName;
    std::string cause;
    // The system's code is required, because the advice rests on a refusal by the system and
    // chooses its remedy by that code.
    if (run.error == err::PathFileAccessError && onBook && run.systemCode != 0)
        cause = readOnlyBookCause(fs, run);
    else if (run.error == err::PathFileAccessError && run.file == commandFileName)
        cause = keptCommandFileCause(fs, run);
    else if (run.error == err::BadRecordNumber && onBook && run.scripts.empty())
        cause = dashCause(fs, run);
    if (cause.empty()) return {};
    return {cause};
}

}  // namespace

Causes likelyCauses(FileSystem& fs, const DryRun& run) {
    // Compares the whole text, so the screen about differing counts, which carries names and
    // numbers, matches neither of the fixed texts.
    auto endsOn = [&](const char* text) {
        return run.end == RunEnd::ErrorScreen && run.errorText == text;
    };
    // Has to precede rawLines, which gives nothing for a file that cannot be read, while
    // notLaunchedCauses tells why it cannot.
    if (endsOn(notLaunchedText)) return notLaunchedCauses(fs);
    auto raw = rawLines(fs);
    if (endsOn(badHeaderText)) return raw ? headerCauses(raw->first) : Causes{};
    Causes causes;
    if (raw) {
        addLongName(causes, "OldName", raw->oldName, run.command.OldName);
        addLongName(causes, "NewName", raw->newName, run.command.NewName);
    }
    // At most one of the two adds anything: the first needs an end on the error screen, the second
    // a failure.
    for (const Causes& more : {tallyCauses(fs, run), failureCauses(fs, run)})
        causes.insert(causes.end(), more.begin(), more.end());
    return causes;
}

}  // namespace quillfader
