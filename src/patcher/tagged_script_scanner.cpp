#include "patcher/tagged_script_scanner.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "patcher/marker_search.h"
#include "patcher/tag_marker.h"

namespace quillfader {
namespace {

constexpr std::int64_t block = 16;
constexpr auto markerLength = static_cast<std::int64_t>(tagMarkerLength);
// The walk's window for the block at p covers p - 1 up to p + windowReach.
constexpr std::int64_t windowReach = 31;
// Room in front of a piece for the bytes kept from the one before: at most
// the 33 from the length word of a marker whose window reaches past them.
constexpr std::size_t carrySpace = 64;
constexpr std::size_t lineSize = 64;

// A read that stopped at the byte `at`; the walk fails with `error` at its
// first read that covers that byte.
struct ReadFailure {
    std::int64_t at;
    RunError error;
};

class Scan {
  public:
    Scan(ChannelTable& channels, int channel, FindHandler& handler,
         std::unique_ptr<std::uint8_t[]>& buffer, Where where)
        : channels_(channels),
          channel_(channel),
          handler_(handler),
          buffer_(buffer),
          where_(where),
          marker_(tagMarker()) {}

    void run();

  private:
    enum class Verdict { Take, ReadFurther, Fail };

    const std::uint8_t* at(std::int64_t offset) const { return held_ + (offset - start_); }
    std::span<std::uint8_t> held() { return {held_, static_cast<std::size_t>(end_ - start_)}; }
    BookBytes lent() { return {start_, held()}; }
    bool markerAt(std::int64_t offset) const {
        return offset + markerLength <= end_ &&
               std::memcmp(at(offset), marker_.data(), tagMarkerLength) == 0;
    }
    // The file ends with the bytes held: the last read was short and no
    // write has gone past it since.
    bool fileEndHeld() const { return ended_ && writtenEnd_ <= end_; }

    void checkFirstBlock();
    Verdict verdict(std::int64_t marker) const;
    void take(std::int64_t marker);
    void readNextPiece();
    void failIfWalkReadsBehindResume(const ReadFailure& behind);
    void readFrom(std::int64_t from);
    [[noreturn]] void fail(const RunError& error);

    ChannelTable& channels_;
    int channel_;
    FindHandler& handler_;
    std::unique_ptr<std::uint8_t[]>& buffer_;
    std::uint8_t* held_ = nullptr;  // the first byte held
    Where where_;
    const Text marker_;

    std::int64_t start_ = 0;              // the offset of the first byte held
    std::int64_t end_ = 0;                // just past the last byte held
    bool ended_ = false;                  // the last read found the end of the file
    std::optional<ReadFailure> failure_;  // the last read stopped at end_
    std::int64_t resumedAt_ = 0;          // where the walk last resumed: its blocks start here
    std::int64_t searchFrom_ = 0;         // no marker begins from resumedAt_ up to here
    std::int64_t writtenEnd_ = 0;         // the furthest a blanking has reached
};

void Scan::run() {
    readFrom(0);
    checkFirstBlock();
    const auto* marker = reinterpret_cast<const std::uint8_t*>(marker_.data());
    for (;;) {
        const std::uint8_t* found =
            searchFrom_ < end_ ? findMarker(at(searchFrom_), at(end_), marker) : nullptr;
        if (found) {
            std::int64_t m = start_ + (found - held_);
            switch (verdict(m)) {
                case Verdict::Take:
                    take(m);
                    continue;
                case Verdict::ReadFurther:
                    searchFrom_ = m;
                    readNextPiece();
                    continue;
                case Verdict::Fail:
                    fail(failure_->error);
            }
        }
        searchFrom_ = std::max(searchFrom_, end_ - (markerLength - 1));
        if (failure_ && failure_->at >= resumedAt_) fail(failure_->error);
        if (fileEndHeld()) return handler_.writeQueued(lent());
        readNextPiece();
    }
}

// A "-" among the first 16 bytes leaves the walk's first window no byte in
// front of it: the channel refuses that position with error 63.
void Scan::checkFirstBlock() {
    if (failure_ && failure_->at < block) fail(failure_->error);
    if (std::memchr(held_, '-', static_cast<std::size_t>(std::min(end_, block))))
        fail(RunError(err::BadRecordNumber, where_));
}

// The walk takes a marker in the block that holds its second byte, once it
// has read that block's window; the window may reach past the bytes held.
Scan::Verdict Scan::verdict(std::int64_t marker) const {
    std::int64_t p = resumedAt_ + (marker + 1 - resumedAt_) / block * block;
    if (failure_) return failure_->at < p + windowReach ? Verdict::Fail : Verdict::Take;
    if (p + windowReach > end_ && !fileEndHeld()) return Verdict::ReadFurther;
    return Verdict::Take;
}

void Scan::take(std::int64_t marker) {
    const std::uint8_t* word = at(marker - 2);
    ScriptPatch patch = handler_.blank(marker, word[0] + 256 * word[1], lent());
    patch.applyTo(held(), start_);
    writtenEnd_ = std::max({writtenEnd_, patch.fillEnd, patch.stampEnd()});
    // Resuming at the marker would find it again where the blanking left it
    // standing or stamped it anew.
    std::int64_t resume = patch.stamp.empty() ? marker : patch.stampEnd();
    if (markerAt(marker)) resume = std::max(resume, marker + markerLength);
    resumedAt_ = searchFrom_ = resume;
}

// Makes the queued writes, then reads the next piece. A failing byte that the
// walk has resumed past no longer stops it, but in the two bytes in front of
// the resume it still may: see failIfWalkReadsBehindResume.
void Scan::readNextPiece() {
    handler_.writeQueued(lent());
    std::optional<ReadFailure> behind = std::move(failure_);
    failure_.reset();
    std::int64_t from = behind ? behind->at + 1 : end_;
    if (behind && behind->at < resumedAt_ - 2) behind.reset();
    readFrom(from);
    // Every write is made: a book that ends short of them was cut under the
    // run, and reading on for them would never end.
    if (ended_ && end_ < writtenEnd_) fail(RunError(err::PathFileAccessError, where_));
    if (behind) failIfWalkReadsBehindResume(*behind);
}

// After a resume the walk reads the block at the resume; when that holds a
// "-", the window from the byte in front of the resume; for a marker at the
// resume, its length word in the two bytes in front. A failure in the block,
// or in a window read first, is met before the one behind.
void Scan::failIfWalkReadsBehindResume(const ReadFailure& behind) {
    if (failure_ && failure_->at < resumedAt_ + block) return;
    auto blockBytes =
        static_cast<std::size_t>(std::clamp<std::int64_t>(end_ - resumedAt_, 0, block));
    if (behind.at == resumedAt_ - 1 && blockBytes && std::memchr(at(resumedAt_), '-', blockBytes))
        fail(behind.error);
    if (behind.at == resumedAt_ - 2 && markerAt(resumedAt_)) {
        if (failure_ && failure_->at < resumedAt_ + windowReach) return;
        fail(behind.error);
    }
}

// Reads a piece from `from`, keeping in front of it what the search still
// needs of the bytes held: the length word and the start of a marker that
// may straddle the pieces.
void Scan::readFrom(std::int64_t from) {
    std::int64_t keep = from == end_ ? std::clamp(searchFrom_ - 2, start_, end_) : from;
    auto carry = static_cast<std::size_t>(from - keep);
    // Pieces land on a cache-line boundary, which the system copies fastest.
    // The reads fill what the search looks at, so the buffer is not cleared.
    if (!buffer_)
        buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(
            carrySpace + TaggedScriptScanner::pieceSize + lineSize);
    auto room = reinterpret_cast<std::uintptr_t>(buffer_.get()) + carrySpace;
    auto* piece = buffer_.get() + carrySpace + (lineSize - room % lineSize) % lineSize;
    if (carry) std::memmove(piece - carry, at(keep), carry);
    held_ = piece - carry;
    start_ = keep;
    if (channels_.lastPosition(channel_, where_) != from)
        channels_.setPosition(channel_, positionOf(from, where_), where_);
    std::size_t done = 0;
    try {
        channels_.readNext(channel_, {piece, TaggedScriptScanner::pieceSize}, done, where_);
        ended_ = channels_.atEnd(channel_, where_);
    } catch (const RunError& error) {
        // Met by the walk only when its reads come to that byte.
        failure_ = ReadFailure{from + static_cast<std::int64_t>(done), error};
        ended_ = false;
    }
    end_ = from + static_cast<std::int64_t>(done);
}

// Every error of the scan's own comes after the writes of the finds before it.
void Scan::fail(const RunError& error) {
    handler_.writeQueued(lent());
    throw error;
}

}  // namespace

void TaggedScriptScanner::scan(ChannelTable& channels, int channel, FindHandler& handler,
                               Where where) {
    Scan(channels, channel, handler, buffer_, where).run();
    handler.scanEnded();
}

}  // namespace quillfader
