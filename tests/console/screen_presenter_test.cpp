// Frames at a frame rate, on a clock the test moves.
#include "console/screen_presenter.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/fake_terminal.h"
#include "platform/fake_clock.h"

namespace quillfader {
namespace {

using namespace std::chrono_literals;

TEST(ScreenPresenter, FramesAreCoalescedAndTheLastIsAlwaysDrawn) {
    testing::FakeTerminal terminal;
    testing::FakeClock clock;
    ScreenPresenter presenter(&terminal, clock);
    constexpr ScreenSize size{2, 2};
    std::vector<ScreenCell> cells(4);

    presenter.changed(cells, size);
    EXPECT_EQ(terminal.draws, 1);  // the first frame at once
    for (std::uint8_t code = 'a'; code <= 'z'; ++code) {
        cells[0].code = code;
        presenter.changed(cells, size);
    }
    clock.time += 20ms;
    cells[1].code = '1';
    presenter.changed(cells, size);
    EXPECT_EQ(terminal.draws, 1);
    clock.time += 14ms;  // a thirtieth of a second since the first frame
    cells[2].code = '2';
    presenter.changed(cells, size);
    EXPECT_EQ(terminal.draws, 2);
    EXPECT_EQ(terminal.shown, cells);

    cells[3].code = '3';
    presenter.changed(cells, size);
    EXPECT_EQ(terminal.draws, 2);
    presenter.presentNow(cells, size);
    EXPECT_EQ(terminal.draws, 3);
    EXPECT_EQ(terminal.shown, cells);
    presenter.presentNow(cells, size);
    EXPECT_EQ(terminal.draws, 3);  // nothing new to show
}

}  // namespace
}  // namespace quillfader
