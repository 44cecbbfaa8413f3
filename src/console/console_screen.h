// The program's screen: the console's operations on the screen model, shown
// on a terminal when there is one, and the screens' text sent to standard
// output instead when that is not the terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "console/screen_model.h"
#include "console/screen_presenter.h"
#include "console/screen_terminal.h"
#include "console/stream_writer.h"
#include "platform/clock.h"
#include "platform/standard_streams.h"
#include "runtime/text.h"

namespace quillfader {

class ConsoleScreen {
  public:
    // `terminal` may be null: then the model runs and nothing is drawn.
    ConsoleScreen(Terminal* terminal, StandardStreams& streams, MonotonicClock& clock)
        : terminal_(terminal), streams_(streams), presenter_(terminal, clock), model_(terminal) {}

    // Takes the screen size and decides once where output goes. A terminal
    // smaller than a PC text screen shows a window of one of 80x25, which
    // follows the cursor. `keepRoomFor`, when given, is told the memory that
    // drawing a frame of that size takes before the model takes the size; if
    // it throws, the model stays at 80x25.
    void openConsole(const std::function<void(std::size_t)>& keepRoomFor = {});
    // These three act on the screen only, wherever output goes.
    void clearScreen();
    void setColour(int colour, Where where = Where::current());
    void moveCursor(int row, int column, Where where = Where::current());
    void writeText(const Text& text, bool lineEnd);
    void writeCount(std::int32_t count, bool lineEnd);
    // writeCount(count, false), writeText(between, false) and
    // writeText(last, true) in one call, for the progress line. On the
    // screen the whole line is one change.
    void writeCountLine(std::int32_t count, std::string_view between, const Text& last);
    // moveCursor(row, column) and writeCountLine for each count from `first`
    // to `last`, which is not in front of it: the progress lines of the
    // scripts that one batch of writes leaves whole.
    void writeCountLines(int row, int column, std::int32_t first, std::int32_t last,
                         std::string_view between, const Text& tail,
                         Where where = Where::current());
    // Sends what is held back: the stream's bytes and the frame not yet
    // drawn. Every key wait and the end of the run do so.
    void flush();
    // Before plain text goes to standard output, as the failure report does:
    // everything held back goes first, and on the terminal the text starts
    // at the cursor.
    void beginPlainText();
    void restoreConsole();

  private:
    void write(std::string_view item, bool lineEnd);
    ScreenImage image() const;
    void present();
    void flushStream();

    Terminal* terminal_;
    StandardStreams& streams_;
    ScreenPresenter presenter_;
    ScreenModel model_;
    // Present when standard output is not the terminal.
    std::optional<StreamWriter> stream_;
};

}  // namespace quillfader
