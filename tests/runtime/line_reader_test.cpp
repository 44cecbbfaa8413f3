/*
 * Feeds byte strings through real files to a LineReader and checks where it cuts lines and where
 * it ends. A test opens a file, then alternates atEnd and readLine until the end, after which a
 * further readLine raises 62. Other tests cover the length limit and read faults injected through
 * the FaultyFileSystem.
 */
#include "runtime/line_reader.h"

#include <gtest/gtest.h>

#include <optional>

#include "helpers/test_helpers.h"
#include "platform/faulty_file_system.h"

namespace quillfader {
namespace {

using testing::errorOf;

// The lines are what readLine should return in order; an empty list means the file is at its end
// from the start.
struct LinesCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
    friend void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.what; }
};

// The reader works on a handle that the fixture owns, so the fixture has to close that handle
// itself.
class LineRules : public ::testing::TestWithParam<LinesCase> {
  protected:
    testing::TempDir dir;
    testing::FaultyFileSystem fs;
    std::optional<FileHandle> handle;
    std::optional<LineReader> reader;

    ~LineRules() override { close(); }
    void open(const std::string& bytes) {
        // A test may open a second file; the earlier reader and handle go first, or the old handle
        // would be lost unclosed.
        close();
        handle = fs.open(dir.write("cmd", bytes), Access::ReadOnly);
        reader.emplace(fs, *handle);
    }
    void close() {
        // The reader goes before the handle it reads from. Resetting both makes a repeated close,
        // as from the destructor, do nothing.
        reader.reset();
        if (handle) fs.close(*handle);
        handle.reset();
    }
};

TEST_P(LineRules, CutsTheFileIntoLines) {
    const LinesCase& c = GetParam();
    open(c.bytes);
    std::vector<std::string> lines;
    while (!reader->atEnd()) lines.push_back(reader->readLine());
    EXPECT_EQ(lines, c.lines);
    // The end is sticky.
    EXPECT_EQ(errorOf([&] { reader->readLine(); }), 62);
    EXPECT_TRUE(reader->atEnd());
    EXPECT_EQ(errorOf([&] { reader->readLine(); }), 62);
}

// Adds the bytes one at a time because a zero byte inside a plain string literal would end the
// text there.
std::string withBytes(std::string head, std::initializer_list<char> bytes, std::string tail = "") {
    for (char b : bytes) head.push_back(b);
    return head + tail;
}

// CR ends a line and takes one LF after it along. A CR that follows a run of LFs is ordinary text,
// so "a\n\n\rb\rc" is two lines. The rows with 510 to 512 filler bytes put such pairs, runs and
// the end mark across a 512-byte boundary, where state must survive the next read.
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
    testing::byRowName);

TEST_F(LineRules, AtEndConsumesNothing) {
    open("abc\r\n");
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(reader->atEnd());
    EXPECT_EQ(reader->readLine(), "abc");
    EXPECT_TRUE(reader->atEnd());
}

TEST_F(LineRules, LinesHoldAtMost32766Bytes) {
    open(std::string(32766, 'a') + "\r\n" + std::string(32767, 'b'));
    EXPECT_EQ(reader->readLine().size(), 32766u);
    // One byte over the limit raises 5; the line is neither cut nor split.
    EXPECT_EQ(errorOf([&] { reader->readLine(); }), 5);
    // Dropped 00h bytes do not count.
    open(std::string(32766, 'a') + std::string(3, '\0'));
    EXPECT_EQ(reader->readLine().size(), 32766u);
}

TEST_F(LineRules, ReadFailuresAreRaised) {
    open("abc\r\n");
    // The fault is set after the reader was made and still hits the first line, so making the
    // reader has not fetched the bytes already.
    fs.failReads(FsFault::SharingViolation);
    EXPECT_EQ(errorOf([&] { reader->readLine(); }), 70);
    fs.failReads(FsFault::Other);
    // A failed read is not taken for the end of the file: atEnd tries again and raises the new
    // fault.
    EXPECT_EQ(errorOf([&] { reader->atEnd(); }), 75);
}

}  // namespace
}  // namespace quillfader
