// Runs a scan with blanking over a book, the way the run does: the book open
// twice, the scan on channel 1 and the blanking on channel 2; or the same
// with the literal block walk and one write per piece, for reference.
#pragma once

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

#include "helpers/tagged_book.h"
#include "literal_blank.h"
#include "literal_block_walk.h"
#include "patcher/script_blanker.h"
#include "patcher/tagged_script_scanner.h"
#include "platform/faulty_file_system.h"

namespace quillfader::testing {

struct Find {
    std::int64_t marker;
    int length;
    bool operator==(const Find&) const = default;
};

// What the patch of a find covers: its head (the length word and marker, or
// the marker alone under a message), then its text, up to `end`.
struct ScriptRegion {
    std::int64_t start, headEnd, end;
};

inline ScriptRegion regionOf(const Find& find, const Text& message) {
    const std::int64_t start = message.empty() ? find.marker - 2 : find.marker;
    const std::int64_t end = find.marker + find.length;
    return {start,
            std::min<std::int64_t>(find.marker + static_cast<std::int64_t>(tagMarkerLength), end),
            end};
}

// Bad spots of the disk under the run, by file offset.
struct Faults {
    std::optional<std::uint64_t> readAt;  // reads that would deliver this byte fail there
    FsFault readFault = FsFault::DeviceIo;
    std::optional<std::uint64_t> secondReadAt;  // another, failing with error 75
    std::optional<std::uint64_t> writeAt;       // writes that cover it stop there
    std::optional<FsFault> writeFault;  // and fail with it; without one they come back short
};

struct PatchResult {
    std::vector<Find> finds;  // in the order the scan met them
    std::size_t shown = 0;    // the scripts the run counts and shows
    int error = 0;
    Bytes book;
    std::vector<FaultyFileSystem::Transfer> writes;
};

enum class How { Scan, Literal };

// Records the finds on their way to the blanker, and stops a scan that does
// not end.
class RecordingHandler : public FindHandler {
  public:
    RecordingHandler(FindHandler& inner, std::vector<Find>& finds, std::size_t maxFinds)
        : inner_(inner), finds_(finds), maxFinds_(maxFinds) {}
    ScriptPatch blank(std::int64_t marker, int length, const BookBytes& book) override {
        finds_.push_back({marker, length});
        if (finds_.size() > maxFinds_) throw std::runtime_error("the scan does not end");
        return inner_.blank(marker, length, book);
    }
    void writeQueued(const BookBytes& book) override { inner_.writeQueued(book); }
    void scanEnded() override { inner_.scanEnded(); }

  private:
    FindHandler& inner_;
    std::vector<Find>& finds_;
    std::size_t maxFinds_;
};

// Patches the file at `path`; the result's book is left empty.
inline PatchResult patchFile(const std::string& path, const Text& message, How how,
                             const Faults& faults = {}, std::size_t maxFinds = 100000) {
    FaultyFileSystem fs;
    ChannelTable channels(fs);
    channels.open(1, path, ChannelMode::Byte);
    channels.open(2, path, ChannelMode::Byte);
    if (faults.readAt) fs.failReadsAt(*faults.readAt, faults.readFault);
    if (faults.secondReadAt) fs.failReadsAt(*faults.secondReadAt, FsFault::Other);
    if (faults.writeAt) fs.failWritesAt(*faults.writeAt, faults.writeFault);
    PatchResult result;
    const bool zeroLengthWord = message.empty();
    result.error = errorOf([&] {
        if (how == How::Literal) {
            literalBlockWalk(channels, 1, [&](std::int64_t m, int length) {
                result.finds.push_back({m, length});
                if (result.finds.size() > maxFinds)
                    throw std::runtime_error("the walk does not end");
                ++result.shown;  // the run shows each script before its writes
                return literalBlank(channels, 2, m, length, message, zeroLengthWord);
            });
            return;
        }
        ScriptBlanker blanker(channels, 2, message,
                              [&](std::size_t scripts) { result.shown += scripts; });
        RecordingHandler recording(blanker, result.finds, maxFinds);
        TaggedScriptScanner().scan(channels, 1, recording);
    });
    channels.closeAll();
    result.writes = fs.writeLog;
    return result;
}

inline PatchResult patchBook(const Bytes& book, const Text& message, How how = How::Scan,
                             const Faults& faults = {}, std::size_t maxFinds = 100000) {
    TempDir dir;
    PatchResult result = patchFile(dir.write("book.tbk", book), message, how, faults, maxFinds);
    result.book = dir.read("book.tbk");
    return result;
}

}  // namespace quillfader::testing
