// The bytes that show the program's screen on a terminal that follows the
// ANSI escape sequences: each frame is sent as the cells that changed since
// the frame before, with a cursor move where the next cell is not where the
// last one left the cursor and an attribute change only where it changes.
// Codes show their PC glyphs, in UTF-8 or, where the terminal cannot take
// that, as the nearest ASCII character.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen_terminal.h"

namespace quillfader {

class AnsiScreenWriter {
  public:
    explicit AnsiScreenWriter(bool utf8) : utf8_(utf8) {}

    // The first frame is sent whole, after the cursor has been hidden and
    // autowrap turned off, which stay so until `restore`.
    std::string frame(std::span<const ScreenCell> cells, ScreenSize size);
    // The same bytes, handed to `send` in pieces of about framePieceSize, so
    // that a frame takes no more memory than that, whatever its size.
    void frame(std::span<const ScreenCell> cells, ScreenSize size,
               const std::function<void(std::string_view)>& send);
    static constexpr std::size_t framePieceSize = 16 << 10;
    // The next frame clears the terminal and is sent whole, the cursor hidden
    // and autowrap off again, for a terminal whose contents are no longer
    // those of the last frame, or that was put back for a stop.
    void redrawWhole() { clear_ = true; }
    // Plain attributes and autowrap for text that follows, from this place.
    static std::string plainTextAt(int row, int column);
    // The terminal as it was before the first frame, the cursor shown; at
    // this place when `row` is not 0.
    std::string restore(int row, int column) const;
    // The same, for a process that ends without a chance to track anything.
    static constexpr std::string_view restoreAnywhere = "\x1b[0m\x1b[?7h\x1b[?25h";

  private:
    void glyph(std::string& out, std::uint8_t code) const;

    bool utf8_;
    bool written_ = false;
    bool clear_ = false;
    std::vector<ScreenCell> shown_;
    std::string piece_;
};

}  // namespace quillfader
