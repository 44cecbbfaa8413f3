// The program's screen as rows by columns of cells, with the cursor, the
// current colour and the console's rules for writing; the model is the truth,
// and a terminal, when there is one, shows it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "console/screen_terminal.h"
#include "runtime/run_error.h"

namespace quillfader {

class ScreenModel {
  public:
    // `bell` rings for each bell code written; it may be null.
    explicit ScreenModel(Terminal* bell) : bell_(bell) {}

    // Every cell a blank in light grey on black; unchanged when there is no
    // memory for it.
    void resize(ScreenSize size);
    void clearScreen();
    void setColour(int colour, Where where);
    void moveCursor(int row, int column, Where where);
    // One item, as writeText and writeCount write it, then a line break
    // when asked.
    void writeItem(std::string_view item, bool lineEnd);

    ScreenSize size() const { return size_; }
    std::span<const ScreenCell> cells() const { return cells_; }
    int cursorRow() const { return cursorRow_; }
    // Where the cursor shows: in the pending wrap, in the last column.
    int shownCursorColumn() const;

  private:
    void character(std::uint8_t code);
    void printable(std::uint8_t code);
    void lineBreak();
    void blankRows(int first, int last);

    Terminal* bell_;
    ScreenSize size_;
    std::vector<ScreenCell> cells_ = std::vector<ScreenCell>(25 * 80);
    std::uint8_t attribute_ = 0x07;
    int cursorRow_ = 1;
    int cursorColumn_ = 1;  // 1 past the last column in the pending wrap
};

}  // namespace quillfader
