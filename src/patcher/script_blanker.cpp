#include "patcher/script_blanker.h"

#include <algorithm>

namespace quillfader {

ScriptPatch ScriptBlanker::blank(std::int64_t marker, int length, const BookBytes& book) {
    std::size_t script = found_++;
    ScriptPatch patch = blankingOf(marker, length, message_, zeroesLengthWord_);
    if (patch.end() > patch.fillStart) {
        if (!batch_.empty() &&
            (!batch_.canTake(patch.fillStart, book) || patch.end() > channelReach))
            flush(script, book);
        if (patch.end() > channelReach) throw RunError(err::BadRecordNumber);
        batch_.add(script, patch, book);
    }
    reportUpTo(batch_.empty() ? found_ : batch_.firstScript());
    return patch;
}

void ScriptBlanker::writeQueued(const BookBytes& book) {
    if (!batch_.empty()) flush(found_, book);
    reportUpTo(found_);
}

void ScriptBlanker::scanEnded() {
    writeHeads();
}

// The scripts in front of `complete` have no writes after this batch.
void ScriptBlanker::flush(std::size_t complete, const BookBytes& book) {
    std::size_t whole = 0;
    try {
        const FileExtent& extent = bookExtent(book);
        // A book cut short under the run would be grown back by the batch's
        // bytes, the old ones between scripts among them, and by holes.
        if (extent.size < std::min(size_, static_cast<std::uint64_t>(batch_.end())))
            throw RunError(err::PathFileAccessError);
        if (!sizeLimit_) sizeLimit_ = files_.fileSizeLimit();
        if (static_cast<std::uint64_t>(batch_.end()) > *sizeLimit_) throw RunError(err::DiskFull);
        reserveSpace(extent);
        batch_.write(channels_, channel_, book, whole);
    } catch (const RunError&) {
        reportUpTo(whole < batch_.scripts().size() ? batch_.scripts()[whole].number : complete);
        throw;
    }
    keepHeads(book);
    size_ = std::max(size_, static_cast<std::uint64_t>(batch_.end()));
    extent_.size = std::max(extent_.size, size_);
    batch_.clear();
    reportUpTo(complete);
}

// A cut that comes after the ask is seen at the next piece's: until then the
// writes from this piece may still go out past the new end.
const FileExtent& ScriptBlanker::bookExtent(const BookBytes& book) {
    if (extentPiece_ != book.end()) {
        extent_.size = files_.size(channel_);
        extentPiece_ = book.end();
    }
    return extent_;
}

void ScriptBlanker::reserveSpace(const FileExtent& book) {
    auto fileEnd = static_cast<std::int64_t>(book.size);
    std::int64_t from = book.mayHaveHoles ? batch_.start() : std::max(batch_.start(), fileEnd);
    if (from < batch_.end()) files_.reserve(channel_, from, batch_.end() - from);
}

// The heads less than a page apart are kept as one stretch, with the bytes
// between; a stretch that an empty window cannot hold goes head by head.
void ScriptBlanker::keepHeads(const BookBytes& book) {
    const auto scripts = batch_.scripts();
    auto keep = [&](std::int64_t from, std::int64_t to) {
        if (heads_.keep(from, to, book)) return true;
        writeHeads();
        return heads_.keep(from, to, book);
    };
    for (std::size_t first = 0, next = 0; first < scripts.size(); first = next) {
        std::int64_t to = scripts[first].headEnd;
        for (next = first + 1;
             next < scripts.size() && scripts[next].start - to <= largestBridgedGap; ++next)
            to = std::max(to, scripts[next].headEnd);
        if (keep(scripts[first].start, to)) continue;
        for (std::size_t s = first; s < next; ++s) keep(scripts[s].start, scripts[s].headEnd);
    }
}

void ScriptBlanker::writeHeads() {
    if (heads_.empty()) return;
    files_.syncData(channel_);
    if (files_.size(channel_) < static_cast<std::uint64_t>(heads_.end()))
        throw RunError(err::PathFileAccessError);
    heads_.write(channels_, channel_);
    heads_.clear();
}

void ScriptBlanker::reportUpTo(std::size_t scripts) {
    if (reported_ >= scripts) return;
    const std::size_t newlyWhole = scripts - reported_;
    reported_ = scripts;
    written_(newlyWhole);
}

}  // namespace quillfader
