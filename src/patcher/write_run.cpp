#include "patcher/write_run.h"

#include <algorithm>
#include <cstring>

#include "patcher/tag_marker.h"

namespace quillfader {

bool WriteRun::canTake(std::int64_t offset, const BookBytes& book) const {
    return offset >= end() && offset - end() <= largestGap && book.holds(end(), offset);
}

void WriteRun::add(std::size_t script, const ScriptPatch& patch, const BookBytes& book) {
    if (scripts_.empty()) {
        start_ = patch.fillStart;
        held_ = book;
    }
    end_ = patch.end();
    last_ = patch;
    const std::int64_t markerEnd = patch.stampAt + static_cast<std::int64_t>(tagMarkerLength);
    scripts_.push_back({patch.fillStart, std::min(markerEnd, end_), end_, script});
}

std::span<const std::uint8_t> WriteRun::bytesOf(std::int64_t from, std::int64_t to) const {
    auto size = static_cast<std::size_t>(to - from);
    if (held_.holds(from, to))
        return held_.bytes.subspan(static_cast<std::size_t>(from - held_.offset), size);
    scratch_.assign(size, 0);
    std::int64_t heldFrom = std::max(from, held_.offset), heldTo = std::min(to, held_.end());
    if (heldFrom < heldTo)
        std::memcpy(scratch_.data() + (heldFrom - from),
                    held_.bytes.data() + (heldFrom - held_.offset),
                    static_cast<std::size_t>(heldTo - heldFrom));
    last_.stampOver(scratch_, from);
    return scratch_;
}

std::vector<std::int64_t> WriteRun::cuts(std::int64_t fileEnd) const {
    std::vector<std::int64_t> at{start_};
    for (const Script& s : scripts_)
        // A boundary inside a head cannot be cut at: the head's bytes must
        // change together, so they stay in one write.
        for (std::int64_t p = (s.start / page + 1) * page; p < s.end; p += page)
            if (p >= s.headEnd) at.push_back(p);
    if (fileEnd > start_ && fileEnd < end()) at.push_back(fileEnd);
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    return at;
}

// The scripts with a byte outside what the writes put in the book: the
// bytes from `writtenFrom` to `writtenTo`, and all from `restFrom` on.
std::size_t WriteRun::notWhole(std::int64_t writtenFrom, std::int64_t writtenTo,
                               std::int64_t restFrom) const {
    return static_cast<std::size_t>(
        std::count_if(scripts_.begin(), scripts_.end(), [&](const Script& s) {
            return s.start < restFrom && !(s.start >= writtenFrom && s.end <= writtenTo);
        }));
}

void WriteRun::write(ChannelTable& channels, int channel, std::int64_t fileEnd,
                     std::size_t& unwritten) const {
    const std::vector<std::int64_t> at = cuts(fileEnd);
    std::int64_t to = end();
    for (auto from = at.rbegin(); from != at.rend(); to = *from++) {
        std::size_t done = 0;
        try {
            channels.writeAt(channel, positionOf(*from), bytesOf(*from, to), done);
        } catch (const RunError&) {
            unwritten = notWhole(*from, *from + static_cast<std::int64_t>(done), to);
            throw;
        }
    }
    unwritten = 0;
}

void WriteRun::clear() {
    scripts_.clear();
    held_ = {};
}

}  // namespace quillfader
