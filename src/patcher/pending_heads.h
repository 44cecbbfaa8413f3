// The heads of the scripts whose texts are written (each script's length
// word and marker, or with a message its marker's ten bytes), as patched,
// kept for the writes that follow the next sync of the book's data. Heads
// less than a page apart are kept with the bytes between them, which by then
// are on the disk with the same values, so that they go out in one write.
#pragma once

#include <cstdint>
#include <vector>

#include "patcher/book_bytes.h"
#include "runtime/channel_table.h"

namespace quillfader {

class PendingHeads {
  public:
    // The most it holds, bytes and the record of each write together: the
    // window of the book that is synced and headed each time it fills.
    static constexpr std::size_t window = 4 << 20;

    explicit PendingHeads(std::size_t capacity = window) : capacity_(capacity) {}

    bool empty() const { return writes_.empty(); }
    // Just past the furthest byte it holds.
    std::int64_t end() const { return end_; }
    // Takes the head from `from` to `to` out of `book`, with the bytes from
    // the last head on when it can join that one's write; false, taking
    // nothing, when they would pass the capacity.
    bool keep(std::int64_t from, std::int64_t to, const BookBytes& book);
    // One write for each stretch, in book order.
    void write(ChannelTable& channels, int channel) const;
    void clear();

  private:
    struct Write {
        std::int64_t offset;
        std::size_t size;
    };
    const std::size_t capacity_;
    std::vector<std::uint8_t> bytes_;
    std::vector<Write> writes_;
    std::int64_t end_ = 0;
};

}  // namespace quillfader
