// The Windows console, whose cells carry the PC attribute byte as it is.
// Blinking has no form here: a blinking cell shows its plain colour.
#include <windows.h>

#include <cwctype>
#include <vector>

#include "console/cp437.h"
#include "platform/terminal.h"

namespace quillfader {
namespace {

BOOL WINAPI ignoreBreak(DWORD event) {
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

// Scan codes of the PC keyboard for the cursor and editing keys, alone, with
// Ctrl and with Alt.
struct PadKey {
    WORD virtualKey;
    std::uint8_t plain, ctrl, alt;
};
constexpr PadKey padKeys[] = {
    {VK_HOME, 0x47, 0x77, 0x97},   {VK_UP, 0x48, 0x8D, 0x98},    {VK_PRIOR, 0x49, 0x84, 0x99},
    {VK_LEFT, 0x4B, 0x73, 0x9B},   {VK_RIGHT, 0x4D, 0x74, 0x9D}, {VK_END, 0x4F, 0x75, 0x9F},
    {VK_DOWN, 0x50, 0x91, 0xA0},   {VK_NEXT, 0x51, 0x76, 0xA1},  {VK_INSERT, 0x52, 0x92, 0xA2},
    {VK_DELETE, 0x53, 0x93, 0xA3},
};

std::optional<KeyPress> translate(const KEY_EVENT_RECORD& key) {
    const DWORD state = key.dwControlKeyState;
    const bool alt = state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
    const bool ctrl = state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
    const bool shift = state & SHIFT_PRESSED;
    const WORD vk = key.wVirtualKeyCode;
    auto extended = [](int scan) { return KeyPress{0, static_cast<std::uint8_t>(scan)}; };

    if (vk == VK_CANCEL) return KeyPress{0, 0};  // Ctrl+Break
    if (vk >= VK_F1 && vk <= VK_F10) {
        int n = vk - VK_F1;
        return extended(alt ? 0x68 + n : ctrl ? 0x5E + n : shift ? 0x54 + n : 0x3B + n);
    }
    if (vk == VK_F11 || vk == VK_F12) {
        int n = vk - VK_F11;
        return extended(alt ? 0x8B + n : ctrl ? 0x89 + n : shift ? 0x87 + n : 0x85 + n);
    }
    for (const PadKey& pad : padKeys) {
        if (pad.virtualKey != vk) continue;
        std::uint8_t character = (state & ENHANCED_KEY) ? 0xE0 : 0x00;
        return KeyPress{character, alt ? pad.alt : ctrl ? pad.ctrl : pad.plain};
    }
    if (vk == VK_TAB && shift) return extended(0x0F);
    if (alt && !ctrl) {
        if (vk >= 'A' && vk <= 'Z') return extended(key.wVirtualScanCode);
        if (vk >= '1' && vk <= '9') return extended(0x78 + (vk - '1'));
        if (vk == '0') return extended(0x81);
    }
    if (key.uChar.UnicodeChar != 0) {
        char byte = 0;
        BOOL lossy = FALSE;
        WideCharToMultiByte(CP_OEMCP, 0, &key.uChar.UnicodeChar, 1, &byte, 1, nullptr, &lossy);
        return KeyPress{static_cast<std::uint8_t>(byte),
                        static_cast<std::uint8_t>(key.wVirtualScanCode)};
    }
    return std::nullopt;  // Shift, Ctrl, Alt and the like alone
}

class Win32Terminal : public Terminal {
  public:
    Win32Terminal(HANDLE out, HANDLE in) : out_(out), in_(in) {
        GetConsoleCursorInfo(out_, &cursor_);
        GetConsoleMode(in_, &inputMode_);
        mode_ = inputMode_ & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
        SetConsoleMode(in_, mode_);
    }
    ~Win32Terminal() override {
        if (!restored_) restore(0, 0);
        restoreBreakChecking();
        CloseHandle(out_);
        CloseHandle(in_);
    }

    ScreenSize size() override {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!GetConsoleScreenBufferInfo(out_, &info)) return {};
        window_ = info.srWindow;
        return {window_.Bottom - window_.Top + 1, window_.Right - window_.Left + 1};
    }

    void draw(std::span<const ScreenCell> cells, ScreenSize size) override {
        if (!drawn_) {
            CONSOLE_CURSOR_INFO hidden = cursor_;
            hidden.bVisible = FALSE;
            SetConsoleCursorInfo(out_, &hidden);
            drawn_ = true;
        }
        std::vector<CHAR_INFO> buffer(cells.size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            buffer[i].Char.UnicodeChar = static_cast<WCHAR>(cp437Glyph(cells[i].code));
            buffer[i].Attributes = cells[i].attribute & 0x7F;
        }
        COORD bufferSize{static_cast<SHORT>(size.columns), static_cast<SHORT>(size.rows)};
        SMALL_RECT region{window_.Left, window_.Top,
                          static_cast<SHORT>(window_.Left + size.columns - 1),
                          static_cast<SHORT>(window_.Top + size.rows - 1)};
        WriteConsoleOutputW(out_, buffer.data(), bufferSize, COORD{0, 0}, &region);
    }

    void beep() override {
        DWORD written = 0;
        WriteConsoleW(out_, L"\a", 1, &written, nullptr);
    }

    std::optional<KeyPress> readKey() override {
        for (;;) {
            DWORD waiting = 0;
            if (!GetNumberOfConsoleInputEvents(in_, &waiting) || waiting == 0) return std::nullopt;
            INPUT_RECORD record{};
            DWORD got = 0;
            if (!ReadConsoleInputW(in_, &record, 1, &got) || got == 0) return std::nullopt;
            if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
            if (auto key = translate(record.Event.KeyEvent)) return key;
        }
    }

    void waitForKey() override { WaitForSingleObject(in_, INFINITE); }
    void discardKeys() override { FlushConsoleInputBuffer(in_); }

    void beginPlainText(int row, int column) override {
        place(row, column);
        plainText_ = true;
    }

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

    void restore(int row, int column) override {
        if (drawn_) {
            SetConsoleCursorInfo(out_, &cursor_);
            if (!plainText_ && row > 0) place(row, column);
        }
        DWORD breakKeys = mode_ & ENABLE_PROCESSED_INPUT;
        mode_ = (inputMode_ & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT)) | breakKeys;
        SetConsoleMode(in_, mode_);
        restored_ = true;
    }

  private:
    void place(int row, int column) {
        SetConsoleCursorPosition(out_, COORD{static_cast<SHORT>(window_.Left + column - 1),
                                             static_cast<SHORT>(window_.Top + row - 1)});
    }

    HANDLE out_;
    HANDLE in_;
    CONSOLE_CURSOR_INFO cursor_{};
    DWORD inputMode_ = 0;
    DWORD mode_ = 0;
    SMALL_RECT window_{0, 0, 79, 24};
    bool drawn_ = false;
    bool plainText_ = false;
    bool restored_ = false;
};

}  // namespace

std::unique_ptr<Terminal> openTerminal() {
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
    return std::make_unique<Win32Terminal>(out, in);
}

}  // namespace quillfader
