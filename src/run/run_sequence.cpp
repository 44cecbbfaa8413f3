#include "run/run_sequence.h"

#include "command/run_end_texts.h"
#include "patcher/script_blanker.h"
#include "patcher/tagged_script_scanner.h"
#include "patcher/target_book.h"
#include "runtime/channel_files.h"

namespace quillfader {
namespace {

// The blanker, with the effects told of each find, also one whose patch the
// blanker refuses, and of each moment its queued writes are made.
class BlankingWithEffects : public FindHandler {
  public:
    BlankingWithEffects(FindHandler& blanker, RunEffects& effects, const Text& message)
        : blanker_(blanker), effects_(effects), message_(message) {}
    ScriptPatch blank(std::int64_t marker, int length, const BookBytes& book) override {
        effects_.scriptFound(marker, length, blankingOf(marker, length, message_));
        return blanker_.blank(marker, length, book);
    }
    void writeQueued(const BookBytes& book) override {
        blanker_.writeQueued(book);
        effects_.writesMade();
    }
    void scanEnded() override { blanker_.scanEnded(); }

  private:
    FindHandler& blanker_;
    RunEffects& effects_;
    const Text& message_;
};

void endOnErrorScreen(ChannelTable& channels, RunEffects& effects, const Text& text) {
    effects.errorScreen(text);
    channels.closeAll();
}

// The patching of the book; the count of the scripts patched.
std::int32_t patchTargetBook(ChannelTable& channels, RunEffects& effects,
                             const CommandFile& command) {
    openTargetBook(channels, command.NewName);
    effects.bookOpened();
    // One run per book at a time: a second launch must not write its stale
    // copy of the bytes between nearby scripts over this run's patches.
    ChannelFiles(channels).lock(blankChannel);
    std::int32_t modified = 0;
    ScriptBlanker blanker(channels, blankChannel, command.Message, [&](std::size_t scripts) {
        const std::int32_t first = modified + 1;
        modified += static_cast<std::int32_t>(scripts);
        effects.scriptsWritten(first, modified);
    });
    BlankingWithEffects blanking(blanker, effects, command.Message);
    TaggedScriptScanner().scan(channels, scanChannel, blanking);
    // A deleted command file must always mean a finished patch on the disk,
    // in the file that has the name.
    ChannelFiles(channels).sync(blankChannel);
    confirmTargetBook(channels, command.NewName, blanker.bookSize());
    return modified;
}

}  // namespace

void runSequence(ChannelTable& channels, RunEffects& effects, CommandFile& command) {
    // The trap: any error while the command file is read, or while the error
    // screen of a bad header or equal names is up, ends on the one message.
    // It catches a single error; whatever follows goes to the caller.
    try {
        switch (readCommandFile(channels, command)) {
            case CommandFileStatus::BadHeader:
                return endOnErrorScreen(channels, effects, badHeaderText);
            case CommandFileStatus::SameNames:
                return endOnErrorScreen(channels, effects, sameNamesText);
            case CommandFileStatus::Ok:
                break;
        }
    } catch (const RunError&) {
        return endOnErrorScreen(channels, effects, notLaunchedText);
    }
    effects.commandFileRead(command);

    const std::int32_t modified = patchTargetBook(channels, effects, command);
    effects.bookSynced();
    deleteCommandFile(channels, command.asRead);
    effects.commandFileDeleted();
    if (command.TaggedObjs == modified) return channels.closeAll();
    endOnErrorScreen(channels, effects, mismatchText(command, modified));
}

}  // namespace quillfader
