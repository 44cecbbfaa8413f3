// The program's screen as a model of rows by columns of cells, with the
// cursor, the current colour and the console's rules for writing; the model
// is the truth, and a terminal, when there is one, shows it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen_presenter.h"
#include "console/screen_terminal.h"
#include "platform/clock.h"
#include "platform/standard_streams.h"
#include "runtime/text.h"

namespace quillfader {

class ConsoleScreen {
  public:
    // `terminal` may be null: then the model runs and nothing is drawn.
    ConsoleScreen(Terminal* terminal, StandardStreams& streams, MonotonicClock& clock)
        : terminal_(terminal), streams_(streams), presenter_(terminal, clock) {}

    // Takes the screen size and decides once where output goes. A terminal
    // smaller than a PC text screen shows a window of one of 80x25, which
    // follows the cursor.
    void openConsole();
    void clearScreen();
    void setColour(int colour, Where where = Where::current());
    void moveCursor(int row, int column, Where where = Where::current());
    void writeText(const Text& text, bool lineEnd);
    void writeCount(std::int32_t count, bool lineEnd);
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
    bool fitsFrom(int column, std::string_view item) const;
    void writeItem(std::string_view item, bool lineEnd);
    void writeItemToStream(std::string_view item, bool lineEnd);
    void character(std::uint8_t code);
    void printable(std::uint8_t code);
    void lineBreak();
    void blankRows(int first, int last);
    ScreenImage image() const;
    void present();
    void flushStream();

    Terminal* terminal_;
    StandardStreams& streams_;
    ScreenPresenter presenter_;
    std::string streamBytes_;
    ScreenSize size_;
    std::vector<ScreenCell> cells_ = std::vector<ScreenCell>(25 * 80);
    std::uint8_t attribute_ = 0x07;
    int cursorRow_ = 1;
    int cursorColumn_ = 1;  // 1 past the last column in the pending wrap
    int streamColumn_ = 1;
    bool toStream_ = false;
    // The stream is a terminal all the same, one the screen could not take
    // (no controlling terminal): control bytes go to it written out.
    bool streamShown_ = false;
};

}  // namespace quillfader
