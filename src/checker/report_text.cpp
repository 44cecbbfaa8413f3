#include "checker/report_text.h"

#include "runtime/run_error.h"

namespace quillfader {
namespace {

std::string scriptLines(const std::vector<ScriptFound>& scripts, bool list) {
    std::string text;
    if (list)
        for (const ScriptFound& s : scripts)
            text += std::to_string(s.marker) + " " + std::to_string(s.length) + "\n";
    return text;
}

std::string failureText(int error) {
    return "fails with \"" + std::string(errorText(error)) + "\" (error " + std::to_string(error) +
           ")";
}

// The error screen's text as lines: a carriage return begins a new row.
std::string screenLines(const Text& text) {
    std::string lines = "  ";
    for (char c : text) lines += c == '\r' ? std::string("\n  ") : std::string(1, c);
    return lines + "\n";
}

std::string firstRow(const Text& text) {
    return text.substr(0, text.find('\r'));
}

}  // namespace

std::string dryRunText(const DryRun& run, bool list) {
    std::string text = "Command file: " + std::string(commandFileName) + "\n";
    if (run.commandFileRead) {
        const CommandFile& command = run.command;
        text += "Target book: " + command.NewName;
        if (run.targetCreated)
            text += " (missing: a run creates it empty)";
        else if (run.targetOpened)
            text += " (" + std::to_string(run.targetSize) + " bytes)";
        text += "\n";
        if (run.sizeAfter > run.targetSize)
            text += "Grows to: " + std::to_string(run.sizeAfter) + " bytes\n";
        text += "TaggedObjs: " + std::to_string(command.TaggedObjs) + "\n";
        text += "Message: " + (command.Message.empty() ? "(none)" : command.Message) + "\n";
        if (run.targetOpened)
            text += "Scripts a run patches: " + std::to_string(run.scripts.size()) + "\n" +
                    scriptLines(run.scripts, list);
    }
    switch (run.end) {
        case RunEnd::Silent:
            return text + "The run ends silently.\n";
        case RunEnd::ErrorScreen:
            return text + "The run ends on the error screen:\n" + screenLines(run.errorText);
        case RunEnd::Failure:
            return text + "The run " + failureText(run.error) + ".\n";
    }
    return text;
}

std::string dryRunProblem(const DryRun& run) {
    switch (run.end) {
        case RunEnd::Silent:
            return "";
        case RunEnd::ErrorScreen:
            return run.concerns + ": a run ends on the error screen: " + firstRow(run.errorText);
        case RunEnd::Failure:
            return run.concerns + ": a run " + failureText(run.error);
    }
    return "";
}

std::string bookText(const BookCheck& book, bool list) {
    if (book.error)
        return book.name + ": " + std::string(errorText(book.error)) + " (error " +
               std::to_string(book.error) + ")\n";
    return book.name + ": " + std::to_string(book.scripts.size()) + " tagged scripts (" +
           std::to_string(book.size) + " bytes)\n" + scriptLines(book.scripts, list);
}

std::string bookProblem(const BookCheck& book) {
    if (book.error) return book.name + ": " + std::string(errorText(book.error));
    if (!book.scripts.empty())
        return book.name + ": still holds " + std::to_string(book.scripts.size()) +
               " tagged scripts";
    return "";
}

}  // namespace quillfader
