// Runs a scan with blanking over a book of given bytes, the way the run does:
// the book open twice, the scan on channel 1 and the blanker on channel 2.
#pragma once

#include <functional>
#include <vector>

#include "helpers/tagged_book.h"
#include "patcher/script_blanker.h"
#include "patcher/tagged_script_scanner.h"
#include "platform/faulty_file_system.h"

namespace quillfader::testing {

struct Find {
    std::int64_t marker;
    int length;
    bool operator==(const Find&) const = default;
};

struct PatchResult {
    std::vector<Find> finds;
    Bytes book;
    std::vector<FaultyFileSystem::Transfer> writes;
};

using Walk = std::function<void(ChannelTable&, int, const OnTagged&)>;

inline Walk fastScan() {
    return [](ChannelTable& channels, int ch, const OnTagged& onTagged) {
        TaggedScriptScanner().scan(channels, ch, onTagged);
    };
}

inline PatchResult patchBook(const Bytes& book, const Text& message, const Walk& walk = fastScan(),
                             std::size_t maxFinds = 100000) {
    TempDir dir;
    auto path = dir.write("book.tbk", book);
    FaultyFileSystem fs;
    ChannelTable channels(fs);
    channels.open(1, path, ChannelMode::Byte);
    channels.open(2, path, ChannelMode::Byte);
    PatchResult result;
    walk(channels, 1, [&](std::int64_t m, int length) {
        result.finds.push_back({m, length});
        if (result.finds.size() > maxFinds) throw std::runtime_error("the scan does not end");
        return ScriptBlanker::blank(channels, 2, m, length, message, message.empty());
    });
    channels.closeAll();
    result.book = dir.read("book.tbk");
    result.writes = fs.writeLog;
    return result;
}

}  // namespace quillfader::testing
