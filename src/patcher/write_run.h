// The writes of nearby scripts gathered into one run. The bytes between them
// go back with the values they hold, so the book comes out as with one write
// each, and the gaps are kept under a page so that no page is written that
// none of the scripts touches. The run writes straight from the bytes the scan
// holds, which carry its patches by then; only what lies outside them (the
// zeros of a script that runs past the piece) is made here.
//
// The system may cut a write short at any page boundary when the process is
// killed, so the run goes out in parts from its last byte to its first, cut
// at each page boundary that falls inside a script: a script's head (its
// length word and marker, where its patch begins) is written after its tail,
// and wherever the writing stops, every script is whole, untouched, or still
// tagged with its tail already blanked, for a run again to find and finish.
#pragma once

#include <cstdint>
#include <vector>

#include "patcher/book_bytes.h"
#include "patcher/script_patch.h"
#include "runtime/channel_table.h"

namespace quillfader {

class WriteRun {
  public:
    static constexpr std::int64_t largestGap = 4095;
    // The unit of the system's page cache, at whose boundaries it cuts writes.
    static constexpr std::int64_t page = 4096;

    bool empty() const { return scripts_.empty(); }
    std::int64_t start() const { return start_; }
    std::int64_t end() const { return end_; }
    // The script of the run's first patch.
    std::size_t firstScript() const { return scripts_.front().number; }
    // Where the bytes that the scan held for the run's first patch end: one
    // place for each piece it reads.
    std::int64_t heldEnd() const { return held_.end(); }

    // Whether a patch from `offset` may follow: not in front of the run's end,
    // less than a page after it, with the bytes between held in `book`.
    bool canTake(std::int64_t offset, const BookBytes& book) const;
    // Adds script number `script`'s patch. `book` holds the patch from the
    // scan's return on, and stays held until the run is written or cleared.
    void add(std::size_t script, const ScriptPatch& patch, const BookBytes& book);
    // Writes the run as above. The bytes from `fileEnd` on lengthen the
    // file, so they go out first in a part of their own: a file-size limit
    // or a full disk then stops the run before any script's head is written.
    // When a write fails its error is raised with `unwritten` set to the
    // number of the run's scripts that are not whole in the book.
    void write(ChannelTable& channels, int channel, std::int64_t fileEnd,
               std::size_t& unwritten) const;
    void clear();

  private:
    struct Script {
        std::int64_t start;
        std::int64_t headEnd;  // the end of its marker, or of its patch if sooner
        std::int64_t end;
        std::size_t number;
    };
    // Where the parts meet, in order, the run's start first.
    std::vector<std::int64_t> cuts(std::int64_t fileEnd) const;
    std::size_t notWhole(std::int64_t writtenFrom, std::int64_t writtenTo,
                         std::int64_t restFrom) const;
    // The run's bytes from `from` to `to`: those held, or made in scratch_.
    std::span<const std::uint8_t> bytesOf(std::int64_t from, std::int64_t to) const;

    std::int64_t start_ = 0;
    std::int64_t end_ = 0;
    BookBytes held_;
    // Only the first patch can begin in front of the bytes held, and only
    // the last can end past them: outside, they are zeros and this stamp.
    ScriptPatch last_;
    std::vector<Script> scripts_;
    mutable std::vector<std::uint8_t> scratch_;
};

}  // namespace quillfader
