// The start of a child through the exec gate: it returns with the program
// itself running, on the output the test made, and a child that cannot
// start or outlives its time is reported.
#include "helpers/started_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "helpers/test_helpers.h"

namespace quillfader {
namespace {

TEST(StartedProgram, ReturnsWithTheProgramRunningOnAFreshOutput) {
    testing::TempDir dir;  // no command file: the error screen waits for a key
    dir.write(".stdout", "what an earlier run printed");
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    testing::StartedProgram child({QUILLFADER_PATH},
                                  {.folder = dir.path(), .input = ends[0], .output = ".stdout"});
    ::close(ends[0]);
    // Already the program, never the test's own copy before its exec.
    auto exe = std::filesystem::path("/proc") / std::to_string(child.pid()) / "exe";
    EXPECT_EQ(std::filesystem::read_symlink(exe), std::filesystem::canonical(QUILLFADER_PATH));
    testing::Bytes out = dir.read(".stdout");
    EXPECT_EQ(std::string(out.begin(), out.end()).find("earlier"), std::string::npos);

    testing::ChildEnd end = child.waitFor(std::chrono::milliseconds(300));
    ::close(ends[1]);
    EXPECT_TRUE(end.killed);
    EXPECT_TRUE(WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGKILL);
}

TEST(StartedProgram, AProgramThatCannotBeExecutedIsReported) {
    testing::TempDir dir;
    try {
        testing::StartedProgram child({dir.file("missing")}, {.folder = dir.path()});
        ADD_FAILURE() << "started " << child.pid();
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("exec: No such file"), std::string::npos)
            << error.what();
    }
}

}  // namespace
}  // namespace quillfader
