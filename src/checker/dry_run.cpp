#include "checker/dry_run.h"

#include "checker/dry_file_system.h"
#include "patcher/tagged_script_scanner.h"
#include "patcher/target_book.h"
#include "run/run_sequence.h"
#include "runtime/channel_files.h"

namespace quillfader {
namespace {

// Records a find and lays its patch over the book in memory, where the
// scan's later reads meet it as they would meet the run's writes. A patch
// that the run could not write, past the channel's last position, needs no
// failure of its own: the book it lays down reaches past that position too,
// and the scan's reads fail there with the same error before any further
// find, as the run's writes would.
void recordFind(DryFileSystem& fs, const FileIdentity& book, std::vector<ScriptFound>& finds,
                std::int64_t marker, int length, const ScriptPatch& patch) {
    finds.push_back({marker, length});
    fs.overlayPatch(book, patch);
}

// The run's steps written into the report.
class IntoTheReport : public RunEffects {
  public:
    IntoTheReport(DryFileSystem& fs, ChannelTable& channels, DryRun& report)
        : fs_(fs), channels_(channels), report_(report) {}

    void commandFileRead(const CommandFile& command) override {
        report_.commandFileRead = true;
        report_.file = command.NewName;
    }
    void bookOpened() override {
        report_.targetOpened = true;
        report_.targetCreated = !fs_.created().empty();
        report_.targetSize = report_.sizeAfter = ChannelFiles(channels_).extent(scanChannel).size;
        book_ = channels_.identity(scanChannel);
    }
    void scriptFound(std::int64_t marker, int length, const ScriptPatch& patch) override {
        recordFind(fs_, book_, report_.scripts, marker, length, patch);
    }
    void scriptsWritten(std::int32_t, std::int32_t last) override {
        report_.patched = static_cast<std::size_t>(last);
    }
    void bookSynced() override {
        report_.sizeAfter = ChannelFiles(channels_).extent(scanChannel).size;
        report_.file = Text(commandFileName);
    }
    void commandFileDeleted() override { report_.file = report_.command.NewName; }
    void errorScreen(const Text& text) override {
        report_.end = RunEnd::ErrorScreen;
        report_.errorText = text;
    }

  private:
    DryFileSystem& fs_;
    ChannelTable& channels_;
    DryRun& report_;
    FileIdentity book_;
};

// The finds of a run without a message, laid over the book as it goes.
class FindsInMemory : public FindHandler {
  public:
    FindsInMemory(DryFileSystem& fs, FileIdentity book, std::vector<ScriptFound>& finds)
        : fs_(fs), book_(book), finds_(finds) {}
    ScriptPatch blank(std::int64_t marker, int length, const BookBytes&) override {
        ScriptPatch patch = blankingOf(marker, length, "");
        recordFind(fs_, book_, finds_, marker, length, patch);
        return patch;
    }
    void writeQueued(const BookBytes&) override {}
    void scanEnded() override {}

  private:
    DryFileSystem& fs_;
    const FileIdentity book_;
    std::vector<ScriptFound>& finds_;
};

}  // namespace

DryRun dryRun(FileSystem& system) {
    DryRun report;
    DryFileSystem fs(system);
    ChannelTable channels(fs);
    report.file = Text(commandFileName);
    IntoTheReport effects(fs, channels, report);
    try {
        runSequence(channels, effects, report.command);
    } catch (const RunError& error) {
        report.end = RunEnd::Failure;
        report.error = error.number();
        report.systemCode = error.systemCode();
        report.bookHeld = fs.lockHeld();
    }
    return report;
}

BookCheck checkBook(FileSystem& system, const Text& name) {
    BookCheck check;
    check.name = name;
    DryFileSystem fs(system, false);
    ChannelTable channels(fs);
    try {
        openTargetBook(channels, name);
        check.size = ChannelFiles(channels).extent(scanChannel).size;
        FindsInMemory finds(fs, channels.identity(scanChannel), check.scripts);
        TaggedScriptScanner().scan(channels, scanChannel, finds);
    } catch (const RunError& error) {
        check.error = error.number();
        check.systemCode = error.systemCode();
    }
    return check;
}

}  // namespace quillfader
