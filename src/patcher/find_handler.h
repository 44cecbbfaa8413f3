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
    // `book` is what the scan holds of the book around the marker; from the
    // return on it holds the answered patch too, and it stays held until the
    // next writeQueued(), so that queued writes may be made from it.
    virtual ScriptPatch blank(std::int64_t marker, int length, const BookBytes& book) = 0;
    // Makes every queued write: the scan is about to read the book or to end.
    virtual void writeQueued() = 0;

  protected:
    ~FindHandler() = default;
};

}  // namespace quillfader
