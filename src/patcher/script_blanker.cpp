#include "patcher/script_blanker.h"

namespace quillfader {

ScriptPatch ScriptBlanker::tagged(std::int64_t marker, int length, const BookBytes& book) {
    std::size_t script = found_++;
    ScriptPatch patch = blankingOf(marker, length, message_, zeroLengthWord_);
    if (patch.fillEnd > patch.fillStart)
        queue(script, patch.fillStart, static_cast<std::size_t>(patch.fillEnd - patch.fillStart),
              nullptr, book);
    // The stamp overlaps the fill, so it starts a run of its own.
    if (!patch.stamp.empty())
        queue(script, patch.stampAt, patch.stamp.size(), patch.stamp.data(), book);
    reportUpTo(run_.empty() ? found_ : run_.firstScript());
    return patch;
}

void ScriptBlanker::settle() {
    if (!run_.empty()) flush(found_);
    reportUpTo(found_);
}

// Zeros when `bytes` is null.
void ScriptBlanker::queue(std::size_t script, std::int64_t offset, std::size_t size,
                          const std::uint8_t* bytes, const BookBytes& book) {
    if (!run_.empty() && !run_.canTake(offset, book)) flush(script);
    run_.add(script, offset, size, bytes, book);
}

// The scripts in front of `complete` have no writes after this run.
void ScriptBlanker::flush(std::size_t complete) {
    std::size_t done = 0;
    try {
        run_.write(channels_, channel_, done);
    } catch (const RunError&) {
        reportUpTo(run_.scriptAt(run_.start() + static_cast<std::int64_t>(done)) + 1);
        throw;
    }
    run_.clear();
    reportUpTo(complete);
}

void ScriptBlanker::reportUpTo(std::size_t scripts) {
    while (reported_ < scripts) {
        ++reported_;
        written_();
    }
}

}  // namespace quillfader
