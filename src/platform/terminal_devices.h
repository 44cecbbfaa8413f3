// The two kinds of terminal device the systems offer: a byte stream with
// modes (a POSIX terminal) and a grid of cells with key events (the Windows
// console). They know nothing of the program's screen: the console room
// builds its terminal over one of them.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillfader {

struct ScreenSize {
    int rows = 25;
    int columns = 80;
    bool operator==(const ScreenSize&) const = default;
};

// A terminal that takes and gives bytes. Opening it puts it into a mode
// without echo and without line editing, where a read never waits; the
// break keys keep their meaning until switched off.
class ByteTerminal {
  public:
    virtual ~ByteTerminal() = default;

    virtual ScreenSize size() = 0;
    // Whether the terminal takes its text as UTF-8, as the locale says.
    virtual bool takesUtf8() = 0;
    // Sends every byte unless the terminal refuses.
    virtual void write(std::string_view bytes) = 0;
    // Every byte that is waiting; never waits for one.
    virtual std::string readWaiting() = 0;
    // Sleeps until a byte is waiting, the time (forever when none) has passed
    // or a signal has come; true when a byte is waiting.
    virtual bool waitForInput(std::optional<std::chrono::milliseconds> timeout) = 0;
    // Drops every byte that is waiting.
    virtual void discardInput() = 0;
    // True once after the terminal has changed its size, or has been taken
    // again after the process was stopped: it is to be drawn whole. A wait
    // for input ends when it happens.
    virtual bool takeRedrawRequest() = 0;
    // What is written to the terminal, before its mode is put back, when a
    // signal stops or ends the process.
    virtual void setBytesForFatalSignal(std::string_view bytes) = 0;
    // Break keys (Ctrl+C and the like) arrive as bytes, not as signals.
    virtual void switchBreakCheckingOff() = 0;
    virtual void restoreBreakChecking() = 0;
    // The mode as found, but for the break keys, which have their own step.
    virtual void restoreMode() = 0;
};

// The controlling terminal, or nothing when the process has none.
std::unique_ptr<ByteTerminal> openByteTerminal();

// One cell of a cell console: a glyph and the PC attribute, blink bit apart.
struct ConsoleCell {
    char16_t glyph = u' ';
    std::uint8_t attribute = 0x07;
};

// A key going down, as a cell console reports it: the key's virtual-key
// code and scan code, the character it gives in the console's code page (0
// for none) and the shift keys held.
struct ConsoleKeyEvent {
    std::uint16_t virtualKey = 0;
    std::uint16_t scanCode = 0;
    std::uint8_t character = 0;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool enhanced = false;  // one of the extra keys of the enhanced keyboard
};

// A console of character cells, addressed within its visible window.
class CellConsole {
  public:
    virtual ~CellConsole() = default;

    virtual ScreenSize size() = 0;
    // Puts `cells`, `columns` to a row, into the window from `row`, `column`
    // (0-based) on.
    virtual void writeCells(std::span<const ConsoleCell> cells, int columns, int row,
                            int column) = 0;
    virtual void hideCursor() = 0;
    // Shows the cursor with the shape it had when the console was opened.
    virtual void showCursor() = 0;
    // 1-based, within the window.
    virtual void placeCursor(int row, int column) = 0;
    virtual void beep() = 0;
    // The next key that went down, if one is waiting; never waits.
    virtual std::optional<ConsoleKeyEvent> readKeyEvent() = 0;
    // Sleeps until an input event may be waiting.
    virtual void waitForInput() = 0;
    virtual void discardInput() = 0;
    virtual void switchBreakCheckingOff() = 0;
    virtual void restoreBreakChecking() = 0;
    // The input mode as found, but for the break keys.
    virtual void restoreMode() = 0;
};

// The process's console, or nothing when it has none.
std::unique_ptr<CellConsole> openCellConsole();

}  // namespace quillfader
