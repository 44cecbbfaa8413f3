// Reading lines from a channel opened in line-reading mode.
#include "runtime/channel_table.h"

#include <gtest/gtest.h>

#include "helpers/test_helpers.h"
#include "platform/faulty_file_system.h"

namespace quillfader {
namespace {

using testing::errorOf;

// PrintTo makes a failing case show its description instead of its raw bytes, which run to
// hundreds in some cases.
struct LinesCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
    friend void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.what; }
};

// Serves both the TEST_P cases and the TEST_F tests below. The latter run without a parameter and
// must not call GetParam. `table` works through `fs`, so `fs` is declared first and outlives it.
class LineRules : public ::testing::TestWithParam<LinesCase> {
  protected:
    testing::TempDir dir;
    testing::FaultyFileSystem fs;
    ChannelTable table{fs};

    // Uses channel 1 and the same file name each time, so a test that opens twice closes the
    // channel in between.
    void open(const std::string& bytes) {
        table.open(1, dir.write("cmd", bytes), ChannelMode::LineReading);
    }
};

TEST_P(LineRules, CutsTheFileIntoLines) {
    const LinesCase& c = GetParam();
    open(c.bytes);
    std::vector<std::string> lines;
    while (!table.atEndOfLines(1)) lines.push_back(table.readLine(1));
    EXPECT_EQ(lines, c.lines);
    // The end is sticky.
    EXPECT_EQ(errorOf([&] { table.readLine(1); }), 62);
    EXPECT_TRUE(table.atEndOfLines(1));
    EXPECT_EQ(errorOf([&] { table.readLine(1); }), 62);
}

// Adds bytes such as 00h one at a time, because a string made from a literal would stop at the
// first of them.
std::string withBytes(std::string head, std::initializer_list<char> bytes, std::string tail = "") {
    for (char b : bytes) head.push_back(b);
    return head + tail;
}

// A CR ends a line and takes one LF after it along, but a CR that follows an LF is text:
// "a\n\n\rb\rc" gives "a\n\n\rb" and "c". The long cases put such pairs on either side of byte
// 512: 511 letters and the CR fill it, leaving the LF for the next read. Tests are named by index,
// as the descriptions hold spaces, which test names may not.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineRules,
    ::testing::Values(
        LinesCase{"empty file", "", {}},
        LinesCase{"end mark first",
                  "\x1A"
                  "abc\r\n",
                  {}},
        LinesCase{"CR LF", "a\r\nb\r\n", {"a", "b"}}, LinesCase{"lone CR", "a\rb", {"a", "b"}},
        LinesCase{"CR CR gives an empty line", "a\r\rb", {"a", "", "b"}},
        LinesCase{"LF never ends a line", "a\nb\n", {"a\nb\n"}},
        LinesCase{"CR after an LF run belongs to the line", "a\n\n\rb\rc", {"a\n\n\rb", "c"}},
        LinesCase{"LF right after CR is consumed once", "a\r\n\nb\r", {"a", "\nb"}},
        LinesCase{"00h dropped", withBytes("a", {'\0', '\0'}, "b\r\n"), {"ab"}},
        LinesCase{"end mark ends the file",
                  "ab\x1A"
                  "cd\r\nMessage=x\r\n",
                  {"ab"}},
        LinesCase{"end mark after a line", "a\r\n\x1A\r\n", {"a"}},
        LinesCase{"only a line end", "\r\n", {""}},
        LinesCase{"CR LF across the read buffer",
                  std::string(511, 'x') + "\r\nnext",
                  {std::string(511, 'x'), "next"}},
        LinesCase{"end mark at the second read",
                  std::string(512, 'y') + "\x1A"
                                          "z",
                  {std::string(512, 'y')}},
        LinesCase{"LF run across the read buffer",
                  std::string(510, 'x') + "\n\n\n\rq\r",
                  {std::string(510, 'x') + "\n\n\n\rq"}}),
    [](const auto& info) { return std::to_string(info.index); });

// Telling the end may need a look ahead, yet after five questions the line must still come whole.
TEST_F(LineRules, AtEndConsumesNothing) {
    open("abc\r\n");
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(table.atEndOfLines(1));
    EXPECT_EQ(table.readLine(1), "abc");
    EXPECT_TRUE(table.atEndOfLines(1));
}

// The second line is one byte over the limit and raises error 5 instead of being cut. In the
// reopened file 32769 bytes are read, but the three 00h bytes are dropped, so the line just fits.
TEST_F(LineRules, LinesHoldAtMost32766Bytes) {
    open(std::string(32766, 'a') + "\r\n" + std::string(32767, 'b'));
    EXPECT_EQ(table.readLine(1).size(), 32766u);
    EXPECT_EQ(errorOf([&] { table.readLine(1); }), 5);
    table.close(1);
    // Dropped 00h bytes do not count.
    open(std::string(32766, 'a') + std::string(3, '\0'));
    EXPECT_EQ(table.readLine(1).size(), 32766u);
}

TEST_F(LineRules, ReadFailuresAreRaised) {
    open("abc\r\n");
    fs.failReads(FsFault::SharingViolation);
    EXPECT_EQ(errorOf([&] { table.readLine(1); }), 70);
    // The question about the end must raise the failure too. Had the first failed read been taken
    // for the end of the file, this call would answer true instead of giving 75.
    fs.failReads(FsFault::Other);
    EXPECT_EQ(errorOf([&] { table.atEndOfLines(1); }), 75);
}

}  // namespace
}  // namespace quillfader
