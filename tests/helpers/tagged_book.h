// Books with tagged scripts for the tests: the length word, then the marker
// and the rest of the script, at offsets the test chooses.
#pragma once

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "helpers/test_helpers.h"
#include "patcher/tag_marker.h"

namespace quillfader::testing {

// The length word at `wordAt`, then the marker, over bytes the book has.
inline void writeScript(Bytes& book, std::size_t wordAt, int length) {
    if (book.size() < wordAt + 2 + tagMarkerLength)
        throw std::out_of_range("the script's head runs past the end of the book");
    book[wordAt] = static_cast<std::uint8_t>(length & 0xFF);
    book[wordAt + 1] = static_cast<std::uint8_t>(length >> 8);
    Text marker = tagMarker();
    std::copy(marker.begin(), marker.end(), book.begin() + static_cast<std::ptrdiff_t>(wordAt + 2));
}

// A tagged script whose length word is at `wordAt`, the book grown with 'x'
// to hold the word and `textBytes` of its text.
inline void placeScript(Bytes& book, std::size_t wordAt, int length, std::size_t textBytes = 10) {
    if (book.size() < wordAt + 2 + textBytes) book.resize(wordAt + 2 + textBytes, 'x');
    writeScript(book, wordAt, length);
}

struct ScriptAt {
    std::size_t wordAt;
    int length;
};

// A book of `size` bytes of 'b' with these scripts in it.
inline Bytes taggedBook(std::size_t size, const std::vector<ScriptAt>& scripts) {
    Bytes book(size, 'b');
    for (ScriptAt script : scripts) writeScript(book, script.wordAt, script.length);
    return book;
}

}  // namespace quillfader::testing
