// The steps of one run from the command file to the tally: the command file
// read and checked under the error trap, the book's two opens and the check
// that they hold one file, the lock, the scan with the blanking of each find,
// the sync, the deletion of the command file and the count against
// TaggedObjs. The program runs them against the disk, and the checker against
// a file system that writes nothing; what each does besides, on the screen or
// in its report, are its RunEffects.
#pragma once

#include <cstdint>

#include "command/command_file.h"
#include "patcher/script_patch.h"
#include "runtime/channel_table.h"
#include "runtime/text.h"

namespace quillfader {

class RunEffects {
  public:
    // The command file is read and checked: the run goes on to the book.
    virtual void commandFileRead(const CommandFile&) {}
    // The book is open on both channels, as it stands before the run.
    virtual void bookOpened() {}
    // The scan found a tagged script, and the blanking patches it so.
    virtual void scriptFound(std::int64_t /*marker*/, int /*length*/, const ScriptPatch&) {}
    // The scripts from number `first` to number `last`, counted from 1 in
    // book order, have their texts blanked in the book; their heads follow
    // once the texts are on the disk.
    virtual void scriptsWritten(std::int32_t /*first*/, std::int32_t /*last*/) {}
    // Every write queued so far is made: each script found has its text
    // blanked in the book.
    virtual void writesMade() {}
    // The patched book is on the disk; the command file is still there.
    virtual void bookSynced() {}
    virtual void commandFileDeleted() {}
    // Shows the error screen with this text until a key is pressed.
    virtual void errorScreen(const Text& text) = 0;

  protected:
    ~RunEffects() = default;
};

// Runs the steps through `channels`, closing them all at either end, with
// the command file's values read into `command` (as far as they were read,
// when the run ends on the error screen). An error raised outside the trap,
// or after it has caught one, leaves here.
void runSequence(ChannelTable& channels, RunEffects& effects, CommandFile& command);

}  // namespace quillfader
