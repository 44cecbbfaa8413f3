#include <windows.h>

#include "platform/standard_streams.h"
#include "platform/win32/console_events.h"

namespace quillfader {
namespace {

bool isConsole(DWORD which) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

// The bytes go out as they are: the program writes its own CR LF. A read or
// write that waits gives way to an event that is to end the process: a pipe
// that nobody reads or writes never holds the end up.
class Win32StandardStreams : public StandardStreams {
  public:
    bool inputIsTerminal() override { return isConsole(STD_INPUT_HANDLE); }
    bool outputIsTerminal() override { return isConsole(STD_OUTPUT_HANDLE); }

    void write(std::string_view bytes) override {
        HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
        while (!bytes.empty()) {
            DWORD put = 0;
            if (!win32::cancelledOnEnd([&] {
                    return WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &put,
                                     nullptr);
                }) ||
                put == 0)
                return;
            bytes.remove_prefix(put);
        }
    }

    std::optional<std::uint8_t> readByte() override {
        unsigned char byte = 0;
        DWORD got = 0;
        if (win32::endingEventPending() || !win32::cancelledOnEnd([&] {
                return ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &got, nullptr);
            }) ||
            got == 0)
            return std::nullopt;
        return byte;
    }
};

}  // namespace

StandardStreams& systemStreams() {
    static Win32StandardStreams streams;
    return streams;
}

}  // namespace quillfader
