/*
 * Gives keys as text: a raw byte from the stream, or a translated press from the terminal.
 */
#include "console/key_source.h"

#include "console/pc_keyboard.h"

namespace quillfader {

Text KeySource::poll() {
    if (fromStream_) {
        auto byte = streams_.readByte();
        if (!byte) throw EndOfInput{};
        return Text(1, static_cast<char>(*byte));
    }
    // Presses without key text are skipped, so empty means no press is waiting.
    while (auto key = terminal_->readKey()) {
        Text text = keyText(*key);
        if (!text.empty()) return text;
    }
    return Text();
}

void KeySource::wait() {
    safePoints_.check();
    if (!fromStream_) terminal_->waitForKey();
    safePoints_.check();
}

}  // namespace quillfader
