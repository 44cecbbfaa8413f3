// The run's steps over a book, its calls on the book and the command file
// recorded, then every state a kill or a power cut could have left judged:
// no script's text stays with its tag gone, no byte outside the scripts
// changes, and the book is synced before the command file goes.
#include <gtest/gtest.h>

#include "command/command_file.h"
#include "helpers/crash_states.h"
#include "platform/recording_file_system.h"
#include "run/run_sequence.h"

namespace quillfader {
namespace {

class ErrorScreen : public RunEffects {
  public:
    void errorScreen(const Text& text) override { shown = text; }
    Text shown;
};

using RunCutShort = testing::CrashBookTest;

TEST_P(RunCutShort, NoScriptTextStaysWithItsTagGone) {
    testing::ScopedChdir into(dir.path());
    testing::RecordingFileSystem fs(dir.file("book.tbk"), dir.file(std::string(commandFileName)));
    ChannelTable channels(fs);
    ErrorScreen effects;
    CommandFile read;
    runSequence(channels, effects, read);
    ASSERT_EQ(effects.shown, "");
    ASSERT_EQ(dir.read("book.tbk"), reference.book);
    EXPECT_EQ(judged(fs.events), "");
}

INSTANTIATE_TEST_SUITE_P(Books, RunCutShort, ::testing::ValuesIn(testing::crashBooks()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quillfader
