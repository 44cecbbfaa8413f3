#include "driver/run_driver.h"

#include "console/screens.h"
#include "run/run_sequence.h"
#include "runtime/numbers.h"

namespace quillfader {
namespace {

// The run's steps on the screen. Once the blanker has made every queued
// batch of writes, each script found has its text blanked in the book, still
// tagged unless its head has gone out since, and the rest is untouched: a
// safe point, where a recorded signal may end the run, and a run again
// finds and counts every script still tagged. The safe point keeps the count
// on the screen exact. Each script is counted and shown once its text is in
// the book.
class OnTheScreen : public RunEffects {
  public:
    OnTheScreen(ConsoleScreen& screen, KeySource& keys, SafePoints& safePoints)
        : screen_(screen), keys_(keys), safePoints_(safePoints) {}

    void commandFileRead(const CommandFile& command) override {
        taggedObjs_ = numberText(command.TaggedObjs);
    }
    void scriptsWritten(std::int32_t first, std::int32_t last) override {
        showProgressLines(screen_, first, last, taggedObjs_);
    }
    void writesMade() override { safePoints_.check(); }
    // A signal that came during the scan keeps the command file.
    void bookSynced() override { safePoints_.check(); }
    void errorScreen(const Text& text) override { showErrorScreen(screen_, keys_, text); }

  private:
    ConsoleScreen& screen_;
    KeySource& keys_;
    SafePoints& safePoints_;
    Text taggedObjs_;
};

}  // namespace

void RunDriver::run() {
    showTitleScreen(screen_);
    OnTheScreen effects(screen_, keys_, safePoints_);
    runSequence(channels_, effects, commandFile_);
}

}  // namespace quillfader
