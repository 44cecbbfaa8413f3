// The writes of nearby scripts gathered into one batch. The bytes between them
// go back with the values they hold, so the book comes out as with one write
// each, and the gaps are kept under a page so that no page is written that
// none of the scripts touches.
//
// The batch writes each script's text and leaves its head (its length word and
// marker, where its patch begins) as it was found, so that wherever a cut
// stops the write, every script is still tagged for a run again to find. The
// heads follow once the texts are on the disk (PendingHeads).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "patcher/book_bytes.h"
#include "patcher/script_patch.h"
#include "runtime/channel_table.h"

namespace quillfader {

class WriteBatch {
  public:
    // The most a head takes: the length word and the marker.
    static constexpr std::size_t headRoom = 12;

    struct Script {
        std::int64_t start;
        std::int64_t headEnd;  // the end of its marker, or of its patch if sooner
        std::int64_t end;
        std::size_t number;
        // Its head as found, while the bytes the scan holds have it patched.
        std::array<std::uint8_t, headRoom> head;
    };

    bool empty() const { return scripts_.empty(); }
    std::int64_t start() const { return start_; }
    std::int64_t end() const { return end_; }
    std::span<const Script> scripts() const { return scripts_; }
    // The script of the batch's first patch.
    std::size_t firstScript() const { return scripts_.front().number; }

    // Whether a patch from `offset` may follow: not in front of the batch's end,
    // less than a page after it, with the bytes between held in `book`.
    bool canTake(std::int64_t offset, const BookBytes& book) const;
    // Adds script number `script`'s patch; `book` holds its head as found.
    void add(std::size_t script, const ScriptPatch& patch, const BookBytes& book);
    // Writes the batch in one go from `book`, which holds it with every patch
    // made, but for the heads, which go out as found. Only the last patch can
    // end past the bytes held: beyond them it is zeros and its stamp. When
    // the write fails its error is raised with `whole` set to the number of
    // the batch's scripts, from its first on, whose bytes all reached the book.
    void write(ChannelTable& channels, int channel, const BookBytes& book, std::size_t& whole);
    void clear() { scripts_.clear(); }

  private:
    // The batch's bytes: those held, or made in scratch_.
    std::span<const std::uint8_t> bytesOf(const BookBytes& book);

    std::int64_t start_ = 0;
    std::int64_t end_ = 0;
    ScriptPatch last_;
    std::vector<Script> scripts_;
    std::vector<std::uint8_t> scratch_;
};

}  // namespace quillfader
