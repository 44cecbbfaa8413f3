#include "patcher/write_run.h"

#include <algorithm>

#include "patcher/tag_marker.h"

namespace quillfader {

bool WriteRun::canTake(std::int64_t offset, const BookBytes& book) const {
    return offset >= end() && offset - end() <= largestGap && book.holds(end(), offset);
}

void WriteRun::add(std::size_t script, const ScriptPatch& patch, const BookBytes& book) {
    if (scripts_.empty()) {
        start_ = patch.fillStart;
        bytes_.clear();
    } else {
        auto gap = book.bytes.begin() + (end() - book.offset);
        bytes_.insert(bytes_.end(), gap, gap + (patch.fillStart - end()));
    }
    const std::size_t first = bytes_.size();
    bytes_.resize(first + static_cast<std::size_t>(patch.end() - patch.fillStart), 0);
    patch.applyTo(std::span(bytes_).subspan(first), patch.fillStart);
    const std::int64_t markerEnd = patch.stampAt + static_cast<std::int64_t>(tagMarkerLength);
    scripts_.push_back({patch.fillStart, std::min(markerEnd, end()), end(), script});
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
            auto first = static_cast<std::size_t>(*from - start_);
            channels.writeAt(channel, positionOf(*from),
                             {bytes_.data() + first, static_cast<std::size_t>(to - *from)}, done);
        } catch (const RunError&) {
            unwritten = notWhole(*from, *from + static_cast<std::int64_t>(done), to);
            throw;
        }
    }
    unwritten = 0;
}

void WriteRun::clear() {
    scripts_.clear();
    bytes_.clear();
}

}  // namespace quillfader
