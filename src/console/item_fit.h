// Where an item of the screens goes: the screen and the stream both start a
// new row for an item that does not fit into the rest of the current one.
#pragma once

#include <cstddef>

namespace quillfader {

// From column 1 an item is written however long it is.
constexpr bool itemFits(int column, std::size_t size, int width) {
    return column == 1 || static_cast<int>(size) <= width - column + 1;
}

}  // namespace quillfader
