/*
 * Composes the reports from finished results alone and opens no file. dryRunText writes the
 * command file's values, the book, its scripts, the end and the causes in that order, leaving out
 * parts the run did not reach. Both wordings of an error go through errorWithNote, so they share
 * one form. bookText and bookFailure split on the same error field, so for one book exactly one of
 * them is not empty.
 */
#include "checker/report_text.h"

#include <algorithm>

#include "platform/file_system.h"
#include "runtime/run_error.h"
#include "runtime/visible_bytes.h"

namespace quillfader {
namespace {

// A script at offset 512 of length 40 becomes "512 40"; without `list` the result is empty.
std::string scriptLines(const std::vector<ScriptFound>& scripts, bool list) {
    std::string text;
    if (list)
        for (const ScriptFound& s : scripts)
            text += std::to_string(s.marker) + " " + std::to_string(s.length) + "\n";
    return text;
}

// The error screen's text as lines: a carriage return begins a new row.
std::string screenLines(const Text& text) {
    std::string lines;
    // The bound includes the text's size, so an empty text still gives one row and a final
    // carriage return an empty last one. "a\rb" takes bytes 0 to 1, then 2 to 3, and stops at 4.
    for (std::size_t row = 0, end; row <= text.size(); row = end + 1) {
        end = std::min(text.find('\r', row), text.size());
        lines += "  " + visibleBytes(std::string_view(text).substr(row, end - row)) + "\n";
    }
    return lines;
}

std::string causeLines(const std::vector<std::string>& causes) {
    std::string lines;
    for (const std::string& cause : causes) lines += "Likely cause: " + cause + "\n";
    return lines;
}

}  // namespace

std::string errorWithNote(int error, const std::string& note) {
    std::string text = "\"";
    text += errorText(error);
    text += "\" (error " + std::to_string(error);
    if (!note.empty()) text += "; " + note;
    return text + ")";
}

std::string errorWithNumber(int error, int systemCode) {
    // A code of 0 passes an empty note, which leaves only the error number in the brackets.
    return errorWithNote(
        error, systemCode ? "the system said \"" + systemErrorText(systemCode) + "\"" : "");
}

std::string dryRunText(const DryRun& run, bool list, const std::vector<std::string>& causes) {
    std::string text = "Command file: " + std::string(commandFileName) + "\n";
    // Before the command file has been read and checked, its values may be unset or incomplete, so
    // none are shown.
    if (run.commandFileRead) {
        const CommandFile& command = run.command;
        text += "Target book: " + visibleBytes(command.NewName);
        if (run.targetCreated)
            text += " (missing: a run creates it empty)";
        else if (run.targetOpened)
            text += " (" + std::to_string(run.targetSize) + " bytes)";
        text += "\n";
        // False also while sizeAfter still has its default 0. A book of 5000 bytes that ends at
        // 5012 gets the line "Grows to: 5012 bytes".
        if (run.sizeAfter > run.targetSize)
            text += "Grows to: " + std::to_string(run.sizeAfter) + " bytes\n";
        text += "TaggedObjs: " + std::to_string(command.TaggedObjs) + "\n";
        text += "Message: " + (command.Message.empty() ? "(none)" : visibleBytes(command.Message)) +
                "\n";
        if (run.targetOpened) {
            text += "Scripts a run patches: " + std::to_string(run.patched) + "\n";
            if (run.patched < run.scripts.size())
                text += "Scripts it finds before it fails: " + std::to_string(run.scripts.size()) +
                        "\n";
            text += scriptLines(run.scripts, list);
        }
    }
    switch (run.end) {
        case RunEnd::Silent:
            text += "The run ends silently.\n";
            break;
        case RunEnd::ErrorScreen:
            text += "The run ends on the error screen:\n" + screenLines(run.errorText);
            break;
        case RunEnd::Failure:
            // The lock's refusal in its own words says less than who holds it.
            text +=
                "The run fails with " +
                (run.bookHeld ? errorWithNote(run.error, "another run or program holds the book")
                              : errorWithNumber(run.error, run.systemCode)) +
                (run.file.empty() ? "" : " on " + visibleBytes(run.file)) + ".\n";
            break;
    }
    return text + causeLines(causes);
}

std::string bookText(const BookCheck& book, bool list) {
    if (book.error) return "";
    return visibleBytes(book.name) + ": " + std::to_string(book.scripts.size()) +
           " tagged scripts (" + std::to_string(book.size) + " bytes)\n" +
           scriptLines(book.scripts, list);
}

// Ends without a line break, unlike bookText, so the caller has to supply it.
std::string bookFailure(const BookCheck& book) {
    if (!book.error) return "";
    return visibleBytes(book.name) +
           ": cannot be read: " + errorWithNumber(book.error, book.systemCode);
}

}  // namespace quillfader
