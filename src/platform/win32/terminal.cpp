// The Windows console through its own interface: cells written where they
// are asked for, key events read as they come.
#include <windows.h>

#include <vector>

#include "platform/terminal_devices.h"
#include "platform/win32/console_events.h"

namespace quillfader {
namespace {

// Ctrl+C, which input without ENABLE_PROCESSED_INPUT gives as a key, may still
// come as an event from another process. Ctrl+Break and the other events
// go on to the process's own handler: it drops Ctrl+Break, and ends the run
// at a safe point on the others.
BOOL WINAPI ignoreBreak(DWORD event) {
    return event == CTRL_C_EVENT;
}

ConsoleKeyEvent keyEventOf(const KEY_EVENT_RECORD& key) {
    const DWORD state = key.dwControlKeyState;
    ConsoleKeyEvent event;
    event.virtualKey = key.wVirtualKeyCode;
    event.scanCode = key.wVirtualScanCode;
    if (key.uChar.UnicodeChar != 0) {
        char byte = 0;
        BOOL lossy = FALSE;
        WideCharToMultiByte(CP_OEMCP, 0, &key.uChar.UnicodeChar, 1, &byte, 1, nullptr, &lossy);
        event.character = static_cast<std::uint8_t>(byte);
    }
    event.shift = state & SHIFT_PRESSED;
    event.ctrl = state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
    event.alt = state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
    event.enhanced = state & ENHANCED_KEY;
    return event;
}

class Win32Console : public CellConsole {
  public:
    Win32Console(HANDLE out, HANDLE in) : out_(out), in_(in) {
        GetConsoleCursorInfo(out_, &cursor_);
        GetConsoleMode(in_, &inputMode_);
        mode_ = inputMode_ & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
        SetConsoleMode(in_, mode_);
    }
    ~Win32Console() override {
        CloseHandle(out_);
        CloseHandle(in_);
    }

    ScreenSize size() override {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!GetConsoleScreenBufferInfo(out_, &info)) return {};
        window_ = info.srWindow;
        return {window_.Bottom - window_.Top + 1, window_.Right - window_.Left + 1};
    }

    void writeCells(std::span<const ConsoleCell> cells, int columns, int row, int column) override {
        const int rows = static_cast<int>(cells.size()) / columns;
        buffer_.resize(cells.size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            buffer_[i].Char.UnicodeChar = static_cast<WCHAR>(cells[i].glyph);
            buffer_[i].Attributes = cells[i].attribute;
        }
        COORD bufferSize{static_cast<SHORT>(columns), static_cast<SHORT>(rows)};
        SMALL_RECT region{static_cast<SHORT>(window_.Left + column),
                          static_cast<SHORT>(window_.Top + row),
                          static_cast<SHORT>(window_.Left + column + columns - 1),
                          static_cast<SHORT>(window_.Top + row + rows - 1)};
        WriteConsoleOutputW(out_, buffer_.data(), bufferSize, COORD{0, 0}, &region);
    }

    void hideCursor() override {
        CONSOLE_CURSOR_INFO hidden = cursor_;
        hidden.bVisible = FALSE;
        SetConsoleCursorInfo(out_, &hidden);
    }
    void showCursor() override { SetConsoleCursorInfo(out_, &cursor_); }

    void placeCursor(int row, int column) override {
        SetConsoleCursorPosition(out_, COORD{static_cast<SHORT>(window_.Left + column - 1),
                                             static_cast<SHORT>(window_.Top + row - 1)});
    }

    void beep() override {
        DWORD written = 0;
        WriteConsoleW(out_, L"\a", 1, &written, nullptr);
    }

    std::optional<ConsoleKeyEvent> readKeyEvent() override {
        for (;;) {
            DWORD waiting = 0;
            if (!GetNumberOfConsoleInputEvents(in_, &waiting) || waiting == 0) return std::nullopt;
            INPUT_RECORD record{};
            DWORD got = 0;
            if (!ReadConsoleInputW(in_, &record, 1, &got) || got == 0) return std::nullopt;
            if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown)
                return keyEventOf(record.Event.KeyEvent);
        }
    }

    void waitForInput() override {
        HANDLE waits[] = {in_, win32::endingEventHandle()};
        WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    }
    void discardInput() override { FlushConsoleInputBuffer(in_); }

    void switchBreakCheckingOff() override {
        SetConsoleCtrlHandler(ignoreBreak, TRUE);
        mode_ &= ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT);
        SetConsoleMode(in_, mode_);
    }

    void restoreBreakChecking() override {
        mode_ = (mode_ & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT)) |
                (inputMode_ & ENABLE_PROCESSED_INPUT);
        SetConsoleMode(in_, mode_);
        SetConsoleCtrlHandler(ignoreBreak, FALSE);
    }

    void restoreMode() override {
        DWORD breakKeys = mode_ & ENABLE_PROCESSED_INPUT;
        mode_ = (inputMode_ & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT)) | breakKeys;
        SetConsoleMode(in_, mode_);
    }

  private:
    HANDLE out_;
    HANDLE in_;
    CONSOLE_CURSOR_INFO cursor_{};
    DWORD inputMode_ = 0;
    DWORD mode_ = 0;
    SMALL_RECT window_{0, 0, 79, 24};
    std::vector<CHAR_INFO> buffer_;
};

}  // namespace

std::unique_ptr<CellConsole> openCellConsole() {
    HANDLE out =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    DWORD mode = 0;
    if (out == INVALID_HANDLE_VALUE || in == INVALID_HANDLE_VALUE ||
        !GetConsoleScreenBufferInfo(out, &info) || !GetConsoleMode(in, &mode)) {
        if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
        if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
        return nullptr;
    }
    return std::make_unique<Win32Console>(out, in);
}

}  // namespace quillfader
