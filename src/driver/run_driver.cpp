#include "driver/run_driver.h"

#include "command/run_end_texts.h"
#include "console/screens.h"
#include "patcher/script_blanker.h"
#include "patcher/tagged_script_scanner.h"
#include "patcher/target_book.h"
#include "runtime/numbers.h"
#include "runtime/run_error.h"

namespace quillfader {
namespace {

// Hands the finds on to the blanker. Once it has made every queued write,
// each script found is wholly written and the rest untouched: a safe point,
// where a recorded signal may end the run. Between two of the blanker's own
// writes a script may still be tagged with its tail blanked, which a run
// again finishes; the safe point keeps the count on the screen exact.
class SettledAtSafePoints : public FindHandler {
  public:
    SettledAtSafePoints(FindHandler& blanker, SafePoints& safePoints)
        : blanker_(blanker), safePoints_(safePoints) {}
    ScriptPatch tagged(std::int64_t marker, int length, const BookBytes& book) override {
        return blanker_.tagged(marker, length, book);
    }
    void settle() override {
        blanker_.settle();
        safePoints_.check();
    }

  private:
    FindHandler& blanker_;
    SafePoints& safePoints_;
};

}  // namespace

void RunDriver::run() {
    showTitleScreen(screen_);

    // The trap: any error while the command file is read, or while the error
    // screen of a bad header or equal names is up, ends on the one message.
    // It catches a single error; whatever follows goes to the caller.
    try {
        switch (readCommandFile(channels_, commandFile_)) {
            case CommandFileStatus::BadHeader:
                return endOnErrorScreen(badHeaderText);
            case CommandFileStatus::SameNames:
                return endOnErrorScreen(sameNamesText);
            case CommandFileStatus::Ok:
                break;
        }
    } catch (const RunError&) {
        return endOnErrorScreen(notLaunchedText);
    }

    patchTargetBook();
    safePoints_.check();  // a signal that came during the scan keeps the command file
    deleteCommandFile(channels_);
    if (commandFile_.TaggedObjs == modified_) {
        channels_.closeAll();
        return;
    }
    endOnErrorScreen(mismatchText(commandFile_, modified_));
}

void RunDriver::patchTargetBook() {
    const bool zeroLengthWord = textEquals(commandFile_.Message, "");
    openTargetBook(channels_, commandFile_.NewName);
    // One run per book at a time: a second launch must not write its stale
    // copy of the bytes between nearby scripts over this run's patches.
    channels_.lock(blankChannel);
    // Each script is counted and shown once its bytes are in the book.
    const Text taggedObjs = numberText(commandFile_.TaggedObjs);
    ScriptBlanker blanker(channels_, blankChannel, commandFile_.Message, zeroLengthWord, [&] {
        ++modified_;
        showProgressLine(screen_, modified_, taggedObjs);
    });
    SettledAtSafePoints settled(blanker, safePoints_);
    TaggedScriptScanner().scan(channels_, scanChannel, settled);
    // A deleted command file must always mean a finished patch on the disk.
    channels_.sync(blankChannel);
}

void RunDriver::endOnErrorScreen(const Text& errorText) {
    showErrorScreen(screen_, keys_, errorText);
    channels_.closeAll();
}

}  // namespace quillfader
