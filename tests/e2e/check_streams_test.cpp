// The built quillfader-check's two streams, each sent to a file of its own:
// the verdict on standard output, once; on standard error only what kept the
// check from its work.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>

#include "helpers/tagged_book.h"
#include "helpers/test_helpers.h"
#include "tmux_session.h"

namespace quillfader {
namespace {

// Runs the check through the shell in a temporary folder and compares its exit status and both
// captured streams, first with no arguments, then with two book names.
struct Streams {
    int status;
    std::string out, err;
};

// The arguments go to the shell unquoted, so one string can carry several. Each call overwrites
// the .out and .err it leaves in the folder.
Streams checkIn(const testing::TempDir& dir, const std::string& arguments) {
    int status =
        std::system(("cd " + testing::shellQuote(dir.path().string()) + " && " +
                     testing::shellQuote(QUILLFADER_CHECK_PATH) + " " + arguments + " >.out 2>.err")
                        .c_str());
    auto text = [&](const char* name) {
        testing::Bytes bytes = dir.read(name);
        return std::string(bytes.begin(), bytes.end());
    };
    // A status of -1 means the shell did not exit normally.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text(".out"), text(".err")};
}

TEST(CheckStreams, TheVerdictOnceOnStandardOutputAndTheChecksOwnTroubleOnStandardError) {
    testing::TempDir dir;
    // TaggedObjs is 3 but the book holds two scripts, hence the error screen expected below.
    dir.write("!!!!!!!!.!!C",
              "[Quillfader]\r\nOldName=a.tbk\r\nNewName=tagged.tbk\r\nTaggedObjs=3\r\n");
    dir.write("tagged.tbk", testing::taggedBook(160, {{38, 20}, {98, 20}}));

    Streams dry = checkIn(dir, "");
    EXPECT_EQ(dry.status, 1);
    EXPECT_NE(dry.out.find("The run ends on the error screen:\n"), std::string::npos) << dry.out;
    // The search resumes one character past the first match, so a second verdict would be found.
    EXPECT_EQ(dry.out.find("The run", dry.out.find("The run ends") + 1), std::string::npos)
        << dry.out;
    EXPECT_EQ(dry.err, "");

    Streams books = checkIn(dir, "tagged.tbk missing.tbk");
    EXPECT_EQ(books.status, 1);
    EXPECT_EQ(books.out, "tagged.tbk: 2 tagged scripts (160 bytes)\n");
    EXPECT_EQ(books.err,
              "quillfader-check: missing.tbk: cannot be read: \"File not found\" (error 53)\n");
}

}  // namespace
}  // namespace quillfader
