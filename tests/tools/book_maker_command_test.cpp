// The book maker's command line, run as a user runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "e2e/tmux_session.h"
#include "helpers/test_helpers.h"

namespace quillfader {
namespace {

int run(const std::string& arguments) {
    int status =
        std::system((std::string(MKBOOK_PATH) + " " + arguments + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(BookMakerCommand, BadArgumentsExitWithStatus2) {
    testing::TempDir dir;
    EXPECT_EQ(run("--help"), 0);
    EXPECT_EQ(run(""), 2);
    EXPECT_EQ(run("--size"), 2);
    EXPECT_EQ(run("--size ten " + dir.file("b")), 2);
    EXPECT_EQ(run("--frobnicate " + dir.file("b")), 2);
    EXPECT_EQ(run("--size 100 --scripts 5 " + dir.file("b")), 2);
    EXPECT_EQ(run("--filler stripes " + dir.file("b")), 2);
    EXPECT_EQ(run("--size 64 --scripts 0 --filler dashes " + dir.file("d")), 0);
    EXPECT_EQ(dir.read("d").size(), 64u);
    EXPECT_EQ(dir.read("d").back(), '-');
    EXPECT_EQ(run("--size 20000 --scripts 3 --max-length 300 --command-file --message Gone " +
                  dir.file("b.tbk")),
              0);
    EXPECT_EQ(dir.read("!!!!!!!!.!!C"),
              testing::bytesOf("[Quillfader]\r\nOldName=source.tbk\r\nNewName=b.tbk\r\n"
                               "TaggedObjs=3\r\nMessage=Gone\r\n"));
}

TEST(BookMakerCommand, VersionIsTheProjectVersion) {
    EXPECT_EQ(run("--version"), 0);
    EXPECT_EQ(testing::shellOutput(std::string(MKBOOK_PATH) + " --version"),
              "quillfader-mkbook " QUILLFADER_VERSION "\n");
}

}  // namespace
}  // namespace quillfader
