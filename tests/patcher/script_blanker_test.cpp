#include "patcher/script_blanker.h"

#include <gtest/gtest.h>

#include "patch_run.h"

namespace quillfader {
namespace {

using testing::Bytes;
using testing::FaultyFileSystem;
using Transfer = FaultyFileSystem::Transfer;

struct BlankCase {
    const char* what;
    int length;
    Text message;
    std::vector<Transfer> writes;  // offsets relative to the marker at 100
    std::size_t stamped;
    friend void PrintTo(const BlankCase& c, std::ostream* os) { *os << c.what; }
};

class BlankTable : public ::testing::TestWithParam<BlankCase> {};

TEST_P(BlankTable, WritesTheFillAndTheStamp) {
    const BlankCase& c = GetParam();
    testing::TempDir dir;
    Bytes before(300, 'b');
    auto path = dir.write("book.tbk", before);
    FaultyFileSystem fs;
    ChannelTable channels(fs);
    channels.open(2, path, ChannelMode::Byte);
    EXPECT_EQ(ScriptBlanker::blank(channels, 2, 100, c.length, c.message, c.message.empty()),
              c.stamped);
    std::vector<Transfer> expected;
    for (auto w : c.writes) expected.push_back({w.offset + 100 - 2, w.size});
    EXPECT_EQ(fs.writeLog, expected);

    Bytes after = dir.read("book.tbk");
    std::int64_t zeroFrom = c.message.empty() ? 98 : 100;
    std::int64_t zeroTo = 100 + c.length;
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(after.size()); ++i) {
        std::uint8_t want = (i >= zeroFrom && i < zeroTo) ? 0 : 'b';
        if (c.stamped && i >= 100 && i < 100 + static_cast<std::int64_t>(c.stamped))
            want = static_cast<std::uint8_t>(c.message[static_cast<std::size_t>(i - 100)]);
        ASSERT_EQ(after[static_cast<std::size_t>(i)], want) << "offset " << i;
    }
    EXPECT_EQ(after.size(), std::max<std::size_t>(300, static_cast<std::size_t>(zeroTo)));
}

// Offsets in the table count from the length word (marker - 2).
INSTANTIATE_TEST_SUITE_P(
    Cases, BlankTable,
    ::testing::Values(
        BlankCase{"empty message zeroes the length word too", 59, "", {{0, 61}}, 0},
        BlankCase{"message stamped over zeros", 59, "Removed", {{2, 59}, {2, 7}}, 7},
        BlankCase{"message longer than the script is left out", 5, "Removed", {{2, 5}}, 0},
        BlankCase{"message exactly the script", 7, "Removed", {{2, 7}, {2, 7}}, 7},
        BlankCase{"length 10000 in two pieces", 10000, "", {{0, 10000}, {10000, 2}}, 0},
        BlankCase{"length 0 zeroes the word only", 0, "", {{0, 2}}, 0},
        BlankCase{"length 0 with a message writes nothing", 0, "x", {}, 0},
        BlankCase{"largest length in seven pieces",
                  65535,
                  "",
                  {{0, 10000},
                   {10000, 10000},
                   {20000, 10000},
                   {30000, 10000},
                   {40000, 10000},
                   {50000, 10000},
                   {60000, 5537}},
                  0},
        BlankCase{"past the end grows the file", 400, "m", {{2, 400}, {2, 1}}, 1}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(ScriptBlanker, FullDiskStopsAtTheShortWrite) {
    testing::TempDir dir;
    auto path = dir.write("book.tbk", Bytes(100, 'b'));
    FaultyFileSystem fs;
    ChannelTable channels(fs);
    channels.open(2, path, ChannelMode::Byte);
    fs.shortenNextWrite(3);
    EXPECT_EQ(testing::errorOf([&] { ScriptBlanker::blank(channels, 2, 50, 20, "msg", false); }),
              61);
    EXPECT_EQ(fs.writes, 1);
    Bytes after = dir.read("book.tbk");
    EXPECT_EQ(Bytes(after.begin() + 50, after.begin() + 54), (Bytes{0, 0, 0, 'b'}));
}

}  // namespace
}  // namespace quillfader
