/*
 * Feeds raw terminal bytes to the decoder and checks the key presses that come out. A table of
 * byte strings is drained through one helper as if input had ended, while a second test hands over
 * a sequence in parts. The argument of next makes the difference: false holds an unfinished
 * sequence back, true settles it as a key or drops it.
 */
#include "console/ansi_key_decoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillfader {
namespace {

// Passing true settles a trailing ESC as a key instead of holding it. The check on empty covers
// dropped sequences too: they may leave no bytes behind.
std::vector<KeyPress> decode(std::string_view bytes) {
    AnsiKeyDecoder decoder;
    decoder.feed(bytes);
    std::vector<KeyPress> keys;
    while (auto key = decoder.next(true)) keys.push_back(*key);
    EXPECT_TRUE(decoder.empty());
    return keys;
}

KeyPress ext(int scan) {
    return {0, static_cast<std::uint8_t>(scan)};
}
const KeyPress esc{0x1B, 0x01};
KeyPress chr(int c) {
    return {static_cast<std::uint8_t>(c), 0};
}

TEST(AnsiKeyDecoder, Keys) {
    // The ESC literals before "a", "1" and "0" are split because a hex escape takes in every hex
    // digit that follows it.
    const std::pair<std::string, std::vector<KeyPress>> cases[] = {
        {"a", {chr('a')}},
        {"\r", {chr(0x0D)}},
        {"\x7F", {chr(0x08)}},
        {"\x08", {chr(0x08)}},
        {"\x03", {chr(0x03)}},
        {std::string(1, '\0'), {ext(0x03)}},
        {"\x1B", {esc}},
        {"\x1B\x1B", {esc, esc}},
        {"\x1BOP", {ext(0x3B)}},
        {"\x1B[11~", {ext(0x3B)}},
        {"\x1BOS", {ext(0x3E)}},
        {"\x1B[15~", {ext(0x3F)}},
        {"\x1B[21~", {ext(0x44)}},
        {"\x1B[23~", {ext(0x85)}},
        {"\x1B[24~", {ext(0x86)}},
        {"\x1B[1;2P", {ext(0x54)}},
        {"\x1B[1;5P", {ext(0x5E)}},
        {"\x1B[1;3P", {ext(0x68)}},
        {"\x1B[24;2~", {ext(0x88)}},
        {"\x1B[24;5~", {ext(0x8A)}},
        {"\x1B[24;3~", {ext(0x8C)}},
        {"\x1B[A", {ext(0x48)}},
        {"\x1B[B", {ext(0x50)}},
        {"\x1B[C", {ext(0x4D)}},
        {"\x1B[D", {ext(0x4B)}},
        {"\x1BOH", {ext(0x47)}},
        {"\x1B[F", {ext(0x4F)}},
        {"\x1B[2~", {ext(0x52)}},
        {"\x1B[3~", {ext(0x53)}},
        {"\x1B[5~", {ext(0x49)}},
        {"\x1B[6~", {ext(0x51)}},
        {"\x1B[1;5D", {ext(0x73)}},
        {"\x1B[Z", {ext(0x0F)}},
        {"\x1Bq", {ext(0x10)}},
        {"\x1BP", {ext(0x19)}},
        {"\x1B"
         "a",
         {ext(0x1E)}},
        {"\x1Bm", {ext(0x32)}},
        {"\x1B"
         "1",
         {ext(0x78)}},
        {"\x1B"
         "0",
         {ext(0x81)}},
        {"\x1B[99~x", {chr('x')}},  // unknown sequences are dropped whole
        {"\x1B[?1;2cx", {chr('x')}},
        {"\x1B!y", {chr('y')}},
        {"a\x1B[Ab", {chr('a'), ext(0x48), chr('b')}},
    };
    for (const auto& [bytes, keys] : cases) {
        auto got = decode(bytes);
        // Ends the test on a wrong count, since got[i] below could otherwise read past a shorter
        // result.
        ASSERT_EQ(got.size(), keys.size()) << testing::PrintToString(bytes);
        for (std::size_t i = 0; i < keys.size(); ++i)
            EXPECT_EQ(got[i], keys[i]) << testing::PrintToString(bytes) << " key " << i;
    }
}

TEST(AnsiKeyDecoder, WaitsForTheRestOfASequence) {
    AnsiKeyDecoder decoder;
    decoder.feed("\x1B");
    EXPECT_FALSE(decoder.next(false));
    decoder.feed("[");
    EXPECT_FALSE(decoder.next(false));
    // Completes ESC [ A from three feeds, so the held bytes must outlast the calls that returned
    // nothing.
    decoder.feed("A");
    EXPECT_EQ(decoder.next(false), ext(0x48));
    decoder.feed("\x1B[1");
    EXPECT_FALSE(decoder.next(true));  // unfinished when nothing more comes: dropped
    EXPECT_TRUE(decoder.empty());
}

}  // namespace
}  // namespace quillfader
