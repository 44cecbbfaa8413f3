#include "patcher/pending_heads.h"

#include <algorithm>

namespace quillfader {

bool PendingHeads::keep(std::int64_t from, std::int64_t to, const BookBytes& book) {
    const bool joins = !writes_.empty() && book.bridges(end_, from);
    const std::int64_t start = joins ? end_ : from;
    const auto size = static_cast<std::size_t>(to - start);
    const std::size_t records = writes_.size() + (joins ? 0 : 1);
    if (bytes_.size() + size + records * sizeof(Write) > capacity_) return false;
    if (bytes_.capacity() == 0) bytes_.reserve(capacity_);
    const auto kept = book.span(start, to);
    bytes_.insert(bytes_.end(), kept.begin(), kept.end());
    if (joins)
        writes_.back().size += size;
    else
        writes_.push_back({from, size});
    end_ = std::max(end_, to);
    return true;
}

void PendingHeads::write(ChannelTable& channels, int channel) const {
    std::size_t at = 0;
    for (const Write& w : writes_) {
        channels.writeAt(channel, positionOf(w.offset), {bytes_.data() + at, w.size});
        at += w.size;
    }
}

void PendingHeads::clear() {
    bytes_.clear();
    writes_.clear();
    end_ = 0;
}

}  // namespace quillfader
