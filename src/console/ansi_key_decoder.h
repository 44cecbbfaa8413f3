// Turns the bytes a terminal sends for key presses into PC key presses: the
// escape sequences of the cursor, editing and function keys, Shift+Tab and
// Alt with a letter or digit become character 00h with their scan code.
#pragma once

#include <deque>
#include <optional>
#include <string_view>

#include "console/screen_terminal.h"

namespace quillfader {

class AnsiKeyDecoder {
  public:
    void feed(std::string_view bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
    // The next key press the bytes make. An Esc, or a sequence not yet
    // complete, waits for more bytes unless `noMoreComing`: then a lone Esc is
    // the Esc key and an unfinished sequence is dropped. Sequences that name
    // no known key are dropped whole.
    std::optional<KeyPress> next(bool noMoreComing);
    bool empty() const { return bytes_.empty(); }
    void clear() { bytes_.clear(); }

  private:
    // What the bytes at the front came to: a key, bytes dropped, or the
    // rest of a sequence still to come.
    struct Step {
        std::optional<KeyPress> key;
        bool waiting = false;
    };
    Step takeCharacter();
    Step takeEscape(bool noMoreComing);
    Step takeCsi(bool noMoreComing);
    Step takeSs3(bool noMoreComing);
    void drop(std::size_t count);

    std::deque<unsigned char> bytes_;
};

}  // namespace quillfader
