// The book maker's command line, run as a user runs it.
#include <gtest/gtest.h>

#include "helpers/program_run.h"
#include "helpers/test_helpers.h"

namespace quillfader {
namespace {

// The exit status of the book maker run in the folder with these arguments.
int run(const testing::TempDir& dir, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), MKBOOK_PATH);
    return testing::runChild(arguments, dir).exitStatus;
}

TEST(BookMakerCommand, BadArgumentsExitWithStatus2) {
    testing::TempDir dir;
    EXPECT_EQ(run(dir, {"--help"}), 0);
    EXPECT_EQ(run(dir, {}), 2);
    EXPECT_EQ(run(dir, {"--size"}), 2);
    EXPECT_EQ(run(dir, {"--size", "ten", "b"}), 2);
    EXPECT_EQ(run(dir, {"--frobnicate", "b"}), 2);
    EXPECT_EQ(run(dir, {"--size", "100", "--scripts", "5", "b"}), 2);
    EXPECT_EQ(run(dir, {"--filler", "stripes", "b"}), 2);
    EXPECT_EQ(run(dir, {"--size", "64", "--scripts", "0", "--filler", "dashes", "d"}), 0);
    EXPECT_EQ(dir.read("d").size(), 64u);
    EXPECT_EQ(dir.read("d").back(), '-');
    EXPECT_EQ(run(dir, {"--size", "20000", "--scripts", "3", "--max-length", "300",
                        "--command-file", "--message", "Gone", "b.tbk"}),
              0);
    EXPECT_EQ(dir.read("!!!!!!!!.!!C"),
              testing::bytesOf("[Quillfader]\r\nOldName=source.tbk\r\nNewName=b.tbk\r\n"
                               "TaggedObjs=3\r\nMessage=Gone\r\n"));
}

TEST(BookMakerCommand, VersionIsTheProjectVersion) {
    testing::TempDir dir;
    auto result = testing::runChild({MKBOOK_PATH, "--version"}, dir);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, "quillfader-mkbook " QUILLFADER_VERSION "\n");
}

}  // namespace
}  // namespace quillfader
