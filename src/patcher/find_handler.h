// What the scan asks of whoever blanks the tagged scripts it finds.
#pragma once

#include <cstdint>

#include "patcher/book_bytes.h"
#include "patcher/script_patch.h"

namespace quillfader {

class FindHandler {
  public:
    // Blanks the script whose marker stands at `marker`, or queues its
    // writes, and answers what the book holds there once they are made.
    // `book` is what the scan holds of the book around the marker, as found;
    // the scan puts the answered patch into it after the call.
    virtual ScriptPatch blank(std::int64_t marker, int length, const BookBytes& book) = 0;
    // Makes every queued write from `book`, which holds every queued patch:
    // the scan is about to read the book or to end.
    virtual void writeQueued(const BookBytes& book) = 0;
    // The scan has come to the book's end: whatever the handler still has to
    // write goes out. A scan that fails does not call it.
    virtual void scanEnded() = 0;

  protected:
    // Never deleted through this interface. Virtual all the same: clang warns
    // of a handler destroyed in place (in a std::optional) that a class
    // derived from it could have meant to destroy otherwise.
    virtual ~FindHandler() = default;
};

}  // namespace quillfader
