#include "patcher/write_run.h"

#include <algorithm>

namespace quillfader {

bool WriteRun::canTake(std::int64_t offset, const BookBytes& book) const {
    return offset >= end() && offset - end() <= largestGap && book.holds(end(), offset);
}

void WriteRun::add(std::size_t script, std::int64_t offset, std::size_t size,
                   const std::uint8_t* bytes, const BookBytes& book) {
    if (pieces_.empty()) {
        start_ = offset;
        bytes_.clear();
    } else {
        auto gap = book.bytes.begin() + (end() - book.offset);
        bytes_.insert(bytes_.end(), gap, gap + (offset - end()));
    }
    pieces_.push_back({offset, script});
    if (bytes)
        bytes_.insert(bytes_.end(), bytes, bytes + size);
    else
        bytes_.resize(bytes_.size() + size, 0);
}

std::size_t WriteRun::scriptAt(std::int64_t offset) const {
    auto after =
        std::upper_bound(pieces_.begin(), pieces_.end(), offset,
                         [](std::int64_t at, const Piece& piece) { return at < piece.offset; });
    return after == pieces_.begin() ? pieces_.front().script : std::prev(after)->script;
}

void WriteRun::write(ChannelTable& channels, int channel, std::size_t& done) const {
    done = 0;
    channels.writeAt(channel, positionOf(start_), bytes_, done);
}

void WriteRun::clear() {
    pieces_.clear();
    bytes_.clear();
}

}  // namespace quillfader
