// The text console the screen is shown on: a grid of cells with PC
// attributes, a keyboard that never makes the program wait unless asked, and
// the break keys.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/terminal_devices.h"

namespace quillfader {

struct ScreenCell {
    std::uint8_t code = ' ';
    std::uint8_t attribute = 0x07;  // bits 0-3 foreground, 4-6 background, 7 blink
    bool operator==(const ScreenCell&) const = default;
};

// One key press as the PC keyboard reports it: a character code, and for the
// extended keys (character code 00h) the scan code.
struct KeyPress {
    std::uint8_t character = 0;
    std::uint8_t scan = 0;
    bool operator==(const KeyPress&) const = default;
};

class Terminal {
  public:
    virtual ~Terminal() = default;

    virtual ScreenSize size() = 0;
    // True once after something outside the program has changed what the
    // terminal shows, such as its size: the next frame is drawn whole.
    virtual bool takeRedrawRequest() = 0;
    // Puts the frame on the screen from row 1, column 1, row after row; only
    // what changed since the last frame is sent. The cursor stays hidden.
    virtual void draw(std::span<const ScreenCell> cells, ScreenSize size) = 0;
    // The most memory that drawing frames of this size takes.
    virtual std::size_t drawingMemory(ScreenSize size) const = 0;
    virtual void beep() = 0;
    // The next key press if one is waiting; never waits for one.
    virtual std::optional<KeyPress> readKey() = 0;
    // Sleeps until a key may be waiting, or a signal has come.
    virtual void waitForKey() = 0;
    // Discards every key press that is waiting.
    virtual void discardKeys() = 0;
    // Before plain text goes to the terminal through standard output: the
    // cursor to this place (1-based), plain attributes.
    virtual void beginPlainText(int row, int column) = 0;
    // Break keys (Ctrl+C and the like) arrive as keys, not as signals.
    virtual void switchBreakCheckingOff() = 0;
    virtual void restoreBreakChecking() = 0;
    // Gives the terminal back as it was found, the screen's contents kept,
    // the cursor shown at this place unless plain text has moved it since.
    virtual void restore(int row, int column) = 0;
};

}  // namespace quillfader
