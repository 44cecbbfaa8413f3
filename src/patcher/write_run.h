// The writes of nearby scripts gathered into one. The bytes between them go
// back with the values they hold, so the book comes out as with one write
// each, and the gaps are kept under a page so that no page is written that
// none of the writes touches.
#pragma once

#include <cstdint>
#include <vector>

#include "patcher/book_bytes.h"
#include "support/channel_table.h"

namespace quillfader {

class WriteRun {
  public:
    static constexpr std::int64_t largestGap = 4095;

    bool empty() const { return pieces_.empty(); }
    std::int64_t start() const { return start_; }
    std::int64_t end() const { return start_ + static_cast<std::int64_t>(bytes_.size()); }
    // The script of the run's first write.
    std::size_t firstScript() const { return pieces_.front().script; }

    // Whether a write at `offset` may follow: not in front of the run's end,
    // less than a page after it, with the bytes between held in `book`.
    bool canTake(std::int64_t offset, const BookBytes& book) const;
    // Adds script number `script`'s write of `size` bytes, zeros when
    // `bytes` is null.
    void add(std::size_t script, std::int64_t offset, std::size_t size, const std::uint8_t* bytes,
             const BookBytes& book);
    // The script whose write holds the byte at `offset`, or comes last in
    // front of it.
    std::size_t scriptAt(std::int64_t offset) const;
    // One write of the whole run; `done` as the channel tells it.
    void write(ChannelTable& channels, int channel, std::size_t& done) const;
    void clear();

  private:
    struct Piece {
        std::int64_t offset;
        std::size_t script;
    };
    std::int64_t start_ = 0;
    std::vector<std::uint8_t> bytes_;
    std::vector<Piece> pieces_;
};

}  // namespace quillfader
