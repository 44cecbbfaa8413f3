// What the console's key events give beyond the keyboard table.
#include "console/pc_console_keys.h"

#include <gtest/gtest.h>

namespace quillfader {
namespace {

// Each row gives one console event and the key press expected from translateConsoleKey. Rows are
// independent, so their order does not matter.
TEST(PcConsoleKeys, EventsAsKeyPresses) {
    struct Case {
        const char* what;
        // Virtual key, scan code and character come first, then Shift, Ctrl, Alt and the enhanced
        // keyboard's flag. Ctrl+Up is {0x26, 0x48, 0, false, true, false, true}.
        ConsoleKeyEvent event;
        // nullopt means no key press at all, as for Shift alone. That differs from Ctrl+Break,
        // which is a key press of {0, 0}.
        std::optional<KeyPress> expected;
    };
    const Case cases[] = {
        {"a letter keeps its key's scan code", {'A', 0x10, 'a'}, KeyPress{'a', 0x10}},
        {"Ctrl with a letter", {'C', 0x2E, 0x03, false, true}, KeyPress{0x03, 0x2E}},
        {"AltGr gives its character", {'Q', 0x10, '@', false, true, true}, KeyPress{'@', 0x10}},
        {"Ctrl+Break", {0x03, 0x46, 0, false, true}, KeyPress{0, 0}},
        {"an extra key of the enhanced keyboard",
         {0x26, 0x48, 0, false, false, false, true},
         KeyPress{0xE0, 0x48}},
        {"Ctrl with an extra key", {0x26, 0x48, 0, false, true, false, true}, KeyPress{0xE0, 0x8D}},
        {"Shift+Tab with Ctrl as well", {0x09, 0x0F, 0x09, true, true}, KeyPress{0, 0x0F}},
        {"Alt with a key that has no scan code of its own",
         {0xBA, 0x27, ';', false, false, true},
         KeyPress{';', 0x27}},
        {"Shift alone", {0x10, 0x2A, 0, true}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(translateConsoleKey(c.event), c.expected) << c.what;
}

}  // namespace
}  // namespace quillfader
