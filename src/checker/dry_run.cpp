#include "checker/dry_run.h"

#include "checker/dry_file_system.h"
#include "command/run_end_texts.h"
#include "patcher/tagged_script_scanner.h"
#include "patcher/target_book.h"

namespace quillfader {
namespace {

// Records each find and lays its patch over the book in memory, where the
// scan's later reads meet it as they would meet the run's writes. A patch
// that the run could not write, past the channel's last position, needs no
// failure of its own: the book it lays down reaches past that position too,
// and the scan's reads fail there with the same error before any further
// find, as the run's writes would.
class PatchesInMemory : public FindHandler {
  public:
    PatchesInMemory(DryFileSystem& fs, FileIdentity book, Text message,
                    std::vector<ScriptFound>& finds)
        : fs_(fs), book_(book), message_(std::move(message)), finds_(finds) {}

    ScriptPatch tagged(std::int64_t marker, int length, const BookBytes&) override {
        finds_.push_back({marker, length});
        ScriptPatch patch = blankingOf(marker, length, message_, message_.empty());
        fs_.lay(book_, patch);
        return patch;
    }
    void settle() override {}

  private:
    DryFileSystem& fs_;
    const FileIdentity book_;
    const Text message_;
    std::vector<ScriptFound>& finds_;
};

// Opens the book twice as the run does, and scans it with the patches in memory.
void scanInMemory(ChannelTable& channels, DryFileSystem& fs, const Text& name, const Text& message,
                  DryRun& report) {
    openTargetBook(channels, name);
    report.targetOpened = true;
    report.targetCreated = !fs.created().empty();
    report.targetSize = report.sizeAfter = channels.extent(scanChannel).size;
    PatchesInMemory patches(fs, channels.identity(scanChannel), message, report.scripts);
    TaggedScriptScanner().scan(channels, scanChannel, patches);
    report.sizeAfter = channels.extent(scanChannel).size;
}

DryRun& onErrorScreen(DryRun& report, const Text& text) {
    report.end = RunEnd::ErrorScreen;
    report.errorText = text;
    return report;
}

}  // namespace

DryRun dryRun(FileSystem& system) {
    DryRun report;
    DryFileSystem fs(system);
    ChannelTable channels(fs);
    report.concerns = Text(commandFileName);
    try {
        switch (readCommandFile(channels, report.command)) {
            case CommandFileStatus::BadHeader:
                return onErrorScreen(report, badHeaderText);
            case CommandFileStatus::SameNames:
                return onErrorScreen(report, sameNamesText);
            case CommandFileStatus::Ok:
                break;
        }
    } catch (const RunError&) {
        return onErrorScreen(report, notLaunchedText);
    }
    report.commandFileRead = true;
    try {
        report.concerns = report.command.NewName;
        scanInMemory(channels, fs, report.command.NewName, report.command.Message, report);
        report.concerns = Text(commandFileName);
        deleteCommandFile(channels);  // only looked up: the file system removes nothing
    } catch (const RunError& error) {
        report.end = RunEnd::Failure;
        report.error = error.number();
        report.systemCode = error.systemCode();
        return report;
    }
    report.concerns = report.command.NewName;
    if (report.command.TaggedObjs != static_cast<std::int64_t>(report.scripts.size()))
        return onErrorScreen(
            report, mismatchText(report.command, static_cast<std::int32_t>(report.scripts.size())));
    return report;
}

BookCheck checkBook(FileSystem& system, const Text& name) {
    BookCheck check;
    check.name = name;
    DryFileSystem fs(system, false);
    ChannelTable channels(fs);
    DryRun run;
    try {
        scanInMemory(channels, fs, name, "", run);
    } catch (const RunError& error) {
        check.error = error.number();
        check.systemCode = error.systemCode();
    }
    check.size = run.targetSize;
    check.scripts = std::move(run.scripts);
    return check;
}

}  // namespace quillfader
