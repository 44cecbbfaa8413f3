#include <gtest/gtest.h>

#include "command/command_file.h"
#include "helpers/test_helpers.h"
#include "platform/faulty_file_system.h"

namespace quillfader {
namespace {

using testing::errorOf;
constexpr auto Ok = CommandFileStatus::Ok;
constexpr auto BadHeader = CommandFileStatus::BadHeader;
constexpr auto SameNames = CommandFileStatus::SameNames;

struct CommandCase {
    const char* what;
    std::string bytes;
    CommandFileStatus status = Ok;
    int error = 0;
    CommandFile record{};
    friend void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.what; }
};

class ReadCommandFile : public ::testing::TestWithParam<CommandCase> {
  protected:
    testing::TempDir dir;
    testing::ScopedChdir into{dir.path()};
    testing::FaultyFileSystem fs;
    ChannelTable table{fs};
};

TEST_P(ReadCommandFile, StatusRecordOrError) {
    const CommandCase& c = GetParam();
    dir.write(std::string(commandFileName), c.bytes);
    CommandFile record;
    CommandFileStatus status = Ok;
    EXPECT_EQ(errorOf([&] { status = readCommandFile(table, record); }), c.error);
    if (c.error) return;
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(record.OldName, c.record.OldName);
    EXPECT_EQ(record.NewName, c.record.NewName);
    EXPECT_EQ(record.TaggedObjs, c.record.TaggedObjs);
    EXPECT_EQ(record.Message, c.record.Message);
    // Only Ok closes the channel again.
    EXPECT_EQ(errorOf([&] { table.atEnd(1); }), status == Ok ? 52 : 0);
}

std::string file(const std::string& lines) {
    return "[Quillfader]\r\n" + lines;
}
const std::string names = "OldName=a.tbk\r\nNewName=b.tbk\r\n";
CommandFile ab(std::int32_t tagged = 0, Text message = "") {
    return {"a.tbk", "b.tbk", tagged, std::move(message), {}};
}

INSTANTIATE_TEST_SUITE_P(
    Header, ReadCommandFile,
    ::testing::Values(
        CommandCase{"empty file", "", Ok, 62},
        CommandCase{"end mark first", "\x1A[Quillfader]\r\n", Ok, 62},
        CommandCase{"header alone", "[Quillfader]", SameNames},
        CommandCase{"header alone with CR LF", "[Quillfader]\r\n", SameNames},
        CommandCase{"header in lower case", "[quillfader]\r\n" + names, BadHeader},
        CommandCase{"blank after the header", "[Quillfader] \r\n" + names, BadHeader},
        CommandCase{"byte-order mark", "\xEF\xBB\xBF[Quillfader]\r\n" + names, BadHeader},
        CommandCase{"00h inside the header", std::string("[Quill\0fader]\r\n", 15) + names, Ok, 0,
                    ab()},
        CommandCase{"LF-only lines", "[Quillfader]\nOldName=a\nNewName=b\n", BadHeader}),
    testing::byRowName);

INSTANTIATE_TEST_SUITE_P(
    Keys, ReadCommandFile,
    ::testing::Values(
        CommandCase{"all four", file(names + "TaggedObjs=2\r\nMessage=Gone\r\n"), Ok, 0,
                    ab(2, "Gone")},
        CommandCase{"keys in any order", file("Message=m\r\nTaggedObjs=1\r\n" + names), Ok, 0,
                    ab(1, "m")},
        CommandCase{"LF-joined OldName and NewName",
                    file("OldName=a.tbk\nNewName=b.tbk\r\n"),
                    Ok,
                    0,
                    {"a.tbk\nNewName=b.tbk", "", 0, "", {}}},
        CommandCase{"blanks trimmed, tabs kept",
                    file("OldName=  a.tbk  \r\nNewName=\tb.tbk \r\n"),
                    Ok,
                    0,
                    {"a.tbk", "\tb.tbk", 0, "", {}}},
        CommandCase{"1200-byte message",
                    file(names + "Message=" + std::string(998, 'm') + "  " + std::string(200, 'z') +
                         "\r\n"),
                    Ok, 0, ab(0, std::string(998, 'm'))},
        CommandCase{"repeated key: the last counts",
                    file("OldName=x\r\n" + names + "OldName=a.tbk\r\nOldName=c\r\n"),
                    Ok,
                    0,
                    {"c", "b.tbk", 0, "", {}}},
        CommandCase{"keys in other case or after a blank are ignored",
                    file(names + "oldname=x\r\n NewName=y\r\nMessage =z\r\ntaggedobjs=4\r\n"), Ok,
                    0, ab()},
        CommandCase{"key alone gives the empty value", file(names + "Message=\r\nTaggedObjs=\r\n"),
                    Ok, 0, ab()},
        CommandCase{"end mark before the Message line",
                    file(names + "TaggedObjs=3\r\n\x1AMessage=late\r\n"), Ok, 0, ab(3)},
        CommandCase{"names differing in case",
                    file("OldName=Book.tbk\r\nNewName=book.tbk\r\n"),
                    Ok,
                    0,
                    {"Book.tbk", "book.tbk", 0, "", {}}},
        CommandCase{"equal names",
                    file("OldName=x\r\nNewName= x\r\n"),
                    SameNames,
                    0,
                    {"x", "x", 0, "", {}}},
        CommandCase{"32767-byte line", file(names + std::string(32767, 'q') + "\r\n"), Ok, 5}),
    testing::byRowName);

INSTANTIATE_TEST_SUITE_P(
    TaggedObjs, ReadCommandFile,
    ::testing::Values(
        CommandCase{"leading blank", file(names + "TaggedObjs= 7\r\n"), Ok, 0, ab(7)},
        CommandCase{"2.5", file(names + "TaggedObjs=2.5\r\n"), Ok, 0, ab(2)},
        CommandCase{"3.5", file(names + "TaggedObjs=3.5\r\n"), Ok, 0, ab(4)},
        CommandCase{"no digits", file(names + "TaggedObjs=many\r\n"), Ok, 0, ab(0)},
        CommandCase{"three thousand million", file(names + "TaggedObjs=3000000000\r\n"), Ok, 6},
        CommandCase{"&H form", file(names + "TaggedObjs=&H1F\r\n"), Ok, 0, ab(31)},
        CommandCase{"&HFFFF", file(names + "TaggedObjs=&HFFFF\r\n"), Ok, 0, ab(-1)},
        CommandCase{"type mark that does not fit", file(names + "TaggedObjs=1.5%\r\n"), Ok, 13}),
    testing::byRowName);

TEST(ReadCommandFileOpen, RefusalsOfTheOpen) {
    testing::TempDir dir;
    testing::ScopedChdir into(dir.path());
    {
        testing::FaultyFileSystem fs;
        ChannelTable table(fs);
        CommandFile record;
        EXPECT_EQ(errorOf([&] { readCommandFile(table, record); }), 53);  // missing
        std::filesystem::create_directory(dir.path() / std::string(commandFileName));
        EXPECT_EQ(errorOf([&] { readCommandFile(table, record); }), 75);  // a directory
        std::filesystem::remove(dir.path() / std::string(commandFileName));
    }
    auto path = dir.write(std::string(commandFileName), "[Quillfader]\r\n");
    const std::pair<FsFault, int> refusals[] = {{FsFault::SharingViolation, 70},
                                                {FsFault::DirectoryMissing, 76},
                                                {FsFault::AccessDenied, 75}};
    for (auto [fault, error] : refusals) {
        testing::FaultyFileSystem fs;
        ChannelTable table(fs);
        fs.refuseOpen(table.canonicalPath(Text(commandFileName)).absolute, fault);
        CommandFile record;
        EXPECT_EQ(errorOf([&] { readCommandFile(table, record); }), error);
    }
    testing::FaultyFileSystem lost;
    lost.loseCurrentDirectory();
    ChannelTable table(lost);
    CommandFile record;
    EXPECT_EQ(errorOf([&] { readCommandFile(table, record); }), 68);
}

TEST(ReadCommandFileClose, RefusedCloseIsRaised) {
    testing::TempDir dir;
    testing::ScopedChdir into(dir.path());
    dir.write(std::string(commandFileName), "[Quillfader]\r\n" + names);
    testing::FaultyFileSystem fs;
    ChannelTable table(fs);
    CommandFile record;
    fs.failCloses(FsFault::SharingViolation);
    EXPECT_EQ(errorOf([&] { readCommandFile(table, record); }), 70);
}

}  // namespace
}  // namespace quillfader
