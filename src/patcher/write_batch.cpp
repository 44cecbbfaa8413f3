#include "patcher/write_batch.h"

#include <algorithm>
#include <cassert>

#include "patcher/tag_marker.h"

namespace quillfader {
namespace {

// Puts the heads as found into the bytes held for as long as it lives, and
// the patched ones back after. Heads that overlap are put back in the
// reverse order, so every byte comes back as it was.
class HeadsAsFound {
  public:
    HeadsAsFound(std::vector<WriteBatch::Script>& scripts, const BookBytes& book)
        : scripts_(scripts), book_(book) {
        for (auto& s : scripts_) exchange(s);
    }
    ~HeadsAsFound() {
        for (auto s = scripts_.rbegin(); s != scripts_.rend(); ++s) exchange(*s);
    }
    HeadsAsFound(const HeadsAsFound&) = delete;
    HeadsAsFound& operator=(const HeadsAsFound&) = delete;

  private:
    void exchange(WriteBatch::Script& s) {
        auto held = book_.span(s.start, s.headEnd);
        std::swap_ranges(held.begin(), held.end(), s.head.begin());
    }
    std::vector<WriteBatch::Script>& scripts_;
    const BookBytes& book_;
};

}  // namespace

bool WriteBatch::canTake(std::int64_t offset, const BookBytes& book) const {
    return book.bridges(end(), offset);
}

void WriteBatch::add(std::size_t script, const ScriptPatch& patch, const BookBytes& book) {
    if (scripts_.empty()) start_ = patch.fillStart;
    end_ = patch.end();
    last_ = patch;
    const std::int64_t markerEnd = patch.stampAt + static_cast<std::int64_t>(tagMarkerLength);
    Script s{patch.fillStart, std::min(markerEnd, end_), end_, script, {}};
    // The scan finds a marker only with its length word held.
    assert(book.holds(s.start, s.headEnd));
    auto found = book.span(s.start, s.headEnd);
    std::copy(found.begin(), found.end(), s.head.begin());
    scripts_.push_back(s);
}

std::span<const std::uint8_t> WriteBatch::bytesOf(const BookBytes& book) {
    if (book.holds(start_, end_)) return book.span(start_, end_);
    assert(start_ >= book.offset);
    scratch_.assign(static_cast<std::size_t>(end_ - start_), 0);
    const std::int64_t heldEnd = std::max(start_, book.end());
    if (start_ < heldEnd) {
        auto held = book.span(start_, heldEnd);
        std::copy(held.begin(), held.end(), scratch_.begin());
    }
    // The bytes held carry the stamp already, and the head as found.
    last_.stampOver(std::span(scratch_).subspan(static_cast<std::size_t>(heldEnd - start_)),
                    heldEnd);
    return scratch_;
}

void WriteBatch::write(ChannelTable& channels, int channel, const BookBytes& book,
                       std::size_t& whole) {
    HeadsAsFound asFound(scripts_, book);
    std::size_t done = 0;
    try {
        channels.writeAt(channel, positionOf(start_), bytesOf(book), done);
    } catch (const RunError&) {
        const std::int64_t reached = start_ + static_cast<std::int64_t>(done);
        whole = static_cast<std::size_t>(
            std::find_if(scripts_.begin(), scripts_.end(),
                         [&](const Script& s) { return s.end > reached; }) -
            scripts_.begin());
        throw;
    }
    whole = scripts_.size();
}

}  // namespace quillfader
