// One answer for every key of the PC keyboard table, from both translations
// that use it: the ANSI key decoder and the console's key events.
#include "console/pc_keyboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/ansi_key_decoder.h"
#include "console/pc_console_keys.h"

namespace quillfader {
namespace {

// One key press described twice, as terminal bytes and as a console event, with the single answer
// both translations must give.
struct KeyCase {
    std::string what;
    std::string ansi;  // empty where a terminal has no sequence for it
    ConsoleKeyEvent event;
    KeyPress expected;
};

// A key without a character: character 0 and the scan code. The cast is needed because braces do
// not accept an int variable narrowed to a byte.
KeyPress ext(int scan) {
    return {0, static_cast<std::uint8_t>(scan)};
}

struct Held {
    const char* name;
    bool shift, ctrl, alt;
    // With several modifiers held, one column still decides: Ctrl+Alt+F1 uses column 3 and expects
    // 0x68, the same as Alt+F1.
    int column;  // of the scan codes below: plain, Shift, Ctrl, Alt
};
// Alt before Ctrl before Shift.
constexpr Held helds[] = {
    {"", false, false, false, 0},          {"Shift+", true, false, false, 1},
    {"Ctrl+", false, true, false, 2},      {"Alt+", false, false, true, 3},
    {"Ctrl+Shift+", true, true, false, 2}, {"Alt+Shift+", true, false, true, 3},
    {"Ctrl+Alt+", false, true, true, 3},   {"Ctrl+Alt+Shift+", true, true, true, 3},
};

struct NamedKey {
    const char* name;
    std::uint16_t virtualKey;
    const char* plain;     // the terminal's sequence without a modifier
    // The modifier number goes between the two parts: Ctrl+F5 is "\x1b[15;" then 5 then "~".
    const char* modified;  // before and after xterm's modifier number
    const char* after;
    // Indexed by Held::column. The keys from Home down repeat the plain code under Shift, so
    // Shift+Home and Home both expect 0x47.
    int scans[4];
};
constexpr NamedKey namedKeys[] = {
    {"F1", 0x70, "\x1bOP", "\x1b[1;", "P", {0x3B, 0x54, 0x5E, 0x68}},
    {"F2", 0x71, "\x1bOQ", "\x1b[1;", "Q", {0x3C, 0x55, 0x5F, 0x69}},
    {"F3", 0x72, "\x1bOR", "\x1b[1;", "R", {0x3D, 0x56, 0x60, 0x6A}},
    {"F4", 0x73, "\x1bOS", "\x1b[1;", "S", {0x3E, 0x57, 0x61, 0x6B}},
    {"F5", 0x74, "\x1b[15~", "\x1b[15;", "~", {0x3F, 0x58, 0x62, 0x6C}},
    {"F6", 0x75, "\x1b[17~", "\x1b[17;", "~", {0x40, 0x59, 0x63, 0x6D}},
    {"F7", 0x76, "\x1b[18~", "\x1b[18;", "~", {0x41, 0x5A, 0x64, 0x6E}},
    {"F8", 0x77, "\x1b[19~", "\x1b[19;", "~", {0x42, 0x5B, 0x65, 0x6F}},
    {"F9", 0x78, "\x1b[20~", "\x1b[20;", "~", {0x43, 0x5C, 0x66, 0x70}},
    {"F10", 0x79, "\x1b[21~", "\x1b[21;", "~", {0x44, 0x5D, 0x67, 0x71}},
    {"F11", 0x7A, "\x1b[23~", "\x1b[23;", "~", {0x85, 0x87, 0x89, 0x8B}},
    {"F12", 0x7B, "\x1b[24~", "\x1b[24;", "~", {0x86, 0x88, 0x8A, 0x8C}},
    {"Home", 0x24, "\x1b[H", "\x1b[1;", "H", {0x47, 0x47, 0x77, 0x97}},
    {"Up", 0x26, "\x1b[A", "\x1b[1;", "A", {0x48, 0x48, 0x8D, 0x98}},
    {"PageUp", 0x21, "\x1b[5~", "\x1b[5;", "~", {0x49, 0x49, 0x84, 0x99}},
    {"Left", 0x25, "\x1b[D", "\x1b[1;", "D", {0x4B, 0x4B, 0x73, 0x9B}},
    {"Right", 0x27, "\x1b[C", "\x1b[1;", "C", {0x4D, 0x4D, 0x74, 0x9D}},
    {"End", 0x23, "\x1b[F", "\x1b[1;", "F", {0x4F, 0x4F, 0x75, 0x9F}},
    {"Down", 0x28, "\x1b[B", "\x1b[1;", "B", {0x50, 0x50, 0x91, 0xA0}},
    {"PageDown", 0x22, "\x1b[6~", "\x1b[6;", "~", {0x51, 0x51, 0x76, 0xA1}},
    {"Insert", 0x2D, "\x1b[2~", "\x1b[2;", "~", {0x52, 0x52, 0x92, 0xA2}},
    {"Delete", 0x2E, "\x1b[3~", "\x1b[3;", "~", {0x53, 0x53, 0x93, 0xA3}},
};

// Alt with the keys of the US keyboard that have a scan code of their own.
constexpr std::pair<char, int> altKeys[] = {
    {'q', 0x10}, {'w', 0x11}, {'e', 0x12}, {'r', 0x13}, {'t', 0x14}, {'y', 0x15}, {'u', 0x16},
    {'i', 0x17}, {'o', 0x18}, {'p', 0x19}, {'a', 0x1E}, {'s', 0x1F}, {'d', 0x20}, {'f', 0x21},
    {'g', 0x22}, {'h', 0x23}, {'j', 0x24}, {'k', 0x25}, {'l', 0x26}, {'z', 0x2C}, {'x', 0x2D},
    {'c', 0x2E}, {'v', 0x2F}, {'b', 0x30}, {'n', 0x31}, {'m', 0x32}, {'1', 0x78}, {'2', 0x79},
    {'3', 0x7A}, {'4', 0x7B}, {'5', 0x7C}, {'6', 0x7D}, {'7', 0x7E}, {'8', 0x7F}, {'9', 0x80},
    {'0', 0x81}, {'-', 0x82}, {'=', 0x83},
};

// Crosses each named key with each set of modifiers, then adds the Alt keys and three single
// cases. A new table row gets its cases here by itself, but the count checked in the test must be
// raised with it.
std::vector<KeyCase> keyCases() {
    std::vector<KeyCase> cases;
    for (const NamedKey& key : namedKeys) {
        for (const Held& held : helds) {
            // xterm's number is 1 plus 1 for Shift, 2 for Alt and 4 for Ctrl, so Ctrl+Shift gives
            // 6. A result of 1 means nothing is held, and the plain sequence is used.
            int parameter = 1 + (held.shift ? 1 : 0) + (held.alt ? 2 : 0) + (held.ctrl ? 4 : 0);
            std::string ansi = parameter == 1
                                   ? std::string(key.plain)
                                   : key.modified + std::to_string(parameter) + key.after;
            // Scan code and character are left at 0, so the right answer can come only from the
            // virtual key and the modifiers.
            ConsoleKeyEvent event{key.virtualKey, 0, 0, held.shift, held.ctrl, held.alt, false};
            cases.push_back(
                {std::string(held.name) + key.name, ansi, event, ext(key.scans[held.column])});
        }
    }
    for (auto [c, scan] : altKeys) {
        bool letter = c >= 'a' && c <= 'z';
        // Letters use their capital's code, so q gives 0x51, and digits use their own character,
        // so 1 gives 0x31. The minus and equals keys have codes unrelated to their characters.
        auto virtualKey = static_cast<std::uint16_t>(letter     ? c - 'a' + 'A'
                                                     : c == '-' ? 0xBD
                                                     : c == '=' ? 0xBB
                                                                : c);
        ConsoleKeyEvent event{virtualKey, 0, static_cast<std::uint8_t>(c), false, false, true};
        // A terminal sends Alt as an escape byte before the character: Alt+q is 0x1B, then q.
        cases.push_back({std::string("Alt+") + c, std::string("\x1b") + c, event, ext(scan)});
        // Shift changes the character to a capital but not the expected scan code: Alt+Q and Alt+q
        // both give 0x10. Digits and signs are left out, since Shift would turn them into other
        // characters.
        if (letter) {
            char upper = static_cast<char>(c - 'a' + 'A');
            event.shift = true;
            event.character = static_cast<std::uint8_t>(upper);
            cases.push_back(
                {std::string("Alt+Shift+") + c, std::string("\x1b") + upper, event, ext(scan)});
        }
    }
    // The event carries the tab character 0x09, but the answer must have character 0, which tells
    // Shift+Tab from Tab.
    cases.push_back({"Shift+Tab", "\x1b[Z", {0x09, 0x0F, 0x09, true}, ext(0x0F)});
    cases.push_back({"Escape", "\x1b", {0x1B, 0x01, 0x1B}, {0x1B, 0x01}});
    // Some consoles give the Escape key without its character.
    cases.push_back({"Escape without a character", "", {0x1B, 0x00, 0x00}, {0x1B, 0x01}});
    return cases;
}

TEST(PcKeyboard, BothTranslationsGiveTheTablesAnswer) {
    auto cases = keyCases();
    // 22 named keys with 8 sets of modifiers, 38 Alt keys, 26 shifted letters and 3 single cases
    // make 243. A row lost from a table fails here instead of passing unnoticed.
    ASSERT_EQ(cases.size(), 22u * 8u + 38u + 26u + 3u);
    for (const KeyCase& c : cases) {
        EXPECT_EQ(translateConsoleKey(c.event), c.expected) << c.what << " from the console";
        if (c.ansi.empty()) continue;
        // A new decoder for each case, so bytes left over from one key cannot change the next.
        AnsiKeyDecoder decoder;
        decoder.feed(c.ansi);
        // Escape is a lone 0x1B, the byte that also begins the other sequences here, and this call
        // must still give it as a key.
        EXPECT_EQ(decoder.next(true), c.expected) << c.what << " from the terminal";
        // Each sequence must be used up by its one key press, with no bytes left to turn into
        // further keys.
        EXPECT_TRUE(decoder.empty()) << c.what;
    }
}

TEST(KeyText, TranslatesKeyPresses) {
    // Keys with a character give that character; extended keys give a zero byte and the scan code,
    // whether their character is 0x00 or 0xE0. Those texts need the explicit length 2, as the
    // leading zero would otherwise end the literal at once. An empty text means the key press has
    // none: scan code 0x8C still gives one, 0x8D does not.
    const std::pair<KeyPress, Text> cases[] = {
        {{'a', 0x1E}, "a"},
        {{0x0D, 0x1C}, "\r"},
        {{0x1B, 0x01}, "\x1B"},
        {{0x03, 0x2E}, "\x03"},
        {{0x00, 0x3B}, Text("\0\x3B", 2)},
        {{0xE0, 0x48}, Text("\0\x48", 2)},
        {{0xF0, 0x03}, Text("\0\x03", 2)},
        {{0x00, 0x8C}, Text("\0\x8C", 2)},
        {{0x00, 0x00}, ""},  // Ctrl+Break
        {{0xFD, 0x10}, ""},
        {{0x00, 0x8D}, ""},
        {{0x00, 0x4C}, ""},
        {{0x00, 0x27}, ""},
    };
    for (const auto& [key, text] : cases)
        EXPECT_EQ(keyText(key), text) << int(key.character) << " " << int(key.scan);
}

}  // namespace
}  // namespace quillfader
