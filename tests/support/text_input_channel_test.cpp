#include "support/text_input_channel.h"

#include <gtest/gtest.h>

#include "helpers/test_helpers.h"
#include "platform/faulty_file_system.h"

namespace quillfader {
namespace {

using testing::errorOf;

struct LinesCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
    friend void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.what; }
};

class LineRules : public ::testing::TestWithParam<LinesCase> {
  protected:
    testing::TempDir dir;
    testing::FaultyFileSystem fs;
    ChannelTable table{fs};

    TextInputChannel open(const std::string& bytes) {
        table.open(1, dir.write("cmd", bytes), ChannelMode::LineReading);
        return TextInputChannel(table, 1);
    }
};

TEST_P(LineRules, CutsTheFileIntoLines) {
    const LinesCase& c = GetParam();
    TextInputChannel file = open(c.bytes);
    std::vector<std::string> lines;
    while (!file.atEnd()) lines.push_back(file.readLine());
    EXPECT_EQ(lines, c.lines);
    // The end is sticky.
    EXPECT_EQ(errorOf([&] { file.readLine(); }), 62);
    EXPECT_TRUE(file.atEnd());
    EXPECT_EQ(errorOf([&] { file.readLine(); }), 62);
}

std::string withBytes(std::string head, std::initializer_list<char> bytes, std::string tail = "") {
    for (char b : bytes) head.push_back(b);
    return head + tail;
}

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

TEST_F(LineRules, AtEndConsumesNothing) {
    TextInputChannel file = open("abc\r\n");
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(file.atEnd());
    EXPECT_EQ(file.readLine(), "abc");
    EXPECT_TRUE(file.atEnd());
}

TEST_F(LineRules, LinesHoldAtMost32766Bytes) {
    TextInputChannel longest = open(std::string(32766, 'a') + "\r\n" + std::string(32767, 'b'));
    EXPECT_EQ(longest.readLine().size(), 32766u);
    EXPECT_EQ(errorOf([&] { longest.readLine(); }), 5);
    table.close(1);
    // Dropped 00h bytes do not count.
    TextInputChannel zeros = open(std::string(32766, 'a') + std::string(3, '\0'));
    EXPECT_EQ(zeros.readLine().size(), 32766u);
}

TEST_F(LineRules, ReadFailuresAreRaised) {
    TextInputChannel file = open("abc\r\n");
    fs.failReads(FsFault::SharingViolation);
    EXPECT_EQ(errorOf([&] { file.readLine(); }), 70);
    fs.failReads(FsFault::Other);
    EXPECT_EQ(errorOf([&] { file.atEnd(); }), 75);
}

}  // namespace
}  // namespace quillfader
