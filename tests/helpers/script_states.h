// What a run that ended early left of each script of a book: whole as the
// reference patch leaves it, its text blanked under its head as found (the
// length word and marker, or the marker alone under a message), or as it
// was. Any other state, or a changed byte outside the scripts, makes the
// book differ from `expected`.
#pragma once

#include <algorithm>
#include <cstdint>

#include "patcher/patch_run.h"

namespace quillfader::testing {

struct ScriptStates {
    std::size_t whole = 0;
    std::size_t blanked = 0;  // texts blanked, heads as found
    bool inOrder = true;      // whole ones, then blanked ones, then the rest
    Bytes expected;           // the book those states make
};

inline ScriptStates scriptStates(const Bytes& original, const PatchResult& reference,
                                 const Text& message, const Bytes& after) {
    ScriptStates states;
    states.expected = original;
    int stage = 0;  // 0 whole, 1 blanked, 2 untouched, in book order
    auto same = [&](const Bytes& a, const Bytes& b, std::int64_t from, std::int64_t to) {
        return to <= static_cast<std::int64_t>(after.size()) &&
               std::equal(a.begin() + from, a.begin() + to, b.begin() + from);
    };
    for (const Find& find : reference.finds) {
        const auto [start, headEnd, end] = regionOf(find, message);
        int state = 2;
        if (same(after, reference.book, start, end))
            state = 0;
        else if (same(after, reference.book, headEnd, end) && same(after, original, start, headEnd))
            state = 1;
        if (state < stage) states.inOrder = false;
        stage = std::max(stage, state);
        if (state == 2) continue;
        std::copy(reference.book.begin() + start, reference.book.begin() + end,
                  states.expected.begin() + start);
        if (state == 1)
            std::copy(original.begin() + start, original.begin() + headEnd,
                      states.expected.begin() + start);
        ++(state == 0 ? states.whole : states.blanked);
    }
    return states;
}

}  // namespace quillfader::testing
