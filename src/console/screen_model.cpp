#include "console/screen_model.h"

#include <algorithm>

#include "console/item_fit.h"

namespace quillfader {
namespace {

// The codes that do something other than print: beep, tab, line feed, home,
// form feed, carriage return and the four cursor moves.
constexpr std::uint32_t controlCodes =
    1u << 0x07 | 1u << 0x09 | 1u << 0x0A | 1u << 0x0B | 1u << 0x0C | 1u << 0x0D | 0xFu << 0x1C;

constexpr bool isControlCode(char c) {
    auto code = static_cast<std::uint8_t>(c);
    return code < 32 && (controlCodes >> code & 1u);
}

}  // namespace

void ScreenModel::resize(ScreenSize size) {
    // Out of memory, the model stays as it was.
    std::vector<ScreenCell> cells(static_cast<std::size_t>(size.rows) *
                                  static_cast<std::size_t>(size.columns));
    cells_.swap(cells);
    size_ = size;
}

void ScreenModel::blankRows(int first, int last) {
    std::fill(cells_.begin() + (first - 1) * size_.columns, cells_.begin() + last * size_.columns,
              ScreenCell{' ', attribute_});
}

void ScreenModel::clearScreen() {
    blankRows(1, size_.rows);
    cursorRow_ = cursorColumn_ = 1;
}

void ScreenModel::setColour(int colour, Where where) {
    if (colour < 0 || colour > 31) throw RunError(err::IllegalFunctionCall, where);
    // Colours 16 to 31 blink; the background is never set and stays black.
    attribute_ = static_cast<std::uint8_t>((colour >= 16 ? 0x80 : 0) | (colour % 16));
}

void ScreenModel::moveCursor(int row, int column, Where where) {
    if (row < 1 || row > size_.rows || column < 1 || column > size_.columns)
        throw RunError(err::IllegalFunctionCall, where);
    cursorRow_ = row;
    cursorColumn_ = column;
}

void ScreenModel::writeItem(std::string_view item, bool lineEnd) {
    if (!itemFits(cursorColumn_, item.size(), size_.columns)) lineBreak();
    // Held in locals: the cells' bytes may alias any member.
    const std::uint8_t attribute = attribute_;
    const int width = size_.columns;
    std::size_t at = 0;
    while (at < item.size()) {
        if (isControlCode(item[at])) {
            character(static_cast<std::uint8_t>(item[at++]));
            continue;
        }
        // Printable codes, as printable does them, up to the end of the row.
        if (cursorColumn_ > width) lineBreak();  // the pending wrap
        ScreenCell* row = &cells_[static_cast<std::size_t>((cursorRow_ - 1) * width)];
        int column = cursorColumn_;
        while (at < item.size() && column <= width && !isControlCode(item[at]))
            row[column++ - 1] = {static_cast<std::uint8_t>(item[at++]), attribute};
        cursorColumn_ = column;
    }
    if (lineEnd) lineBreak();
}

void ScreenModel::character(std::uint8_t code) {
    const int lastRow = size_.rows, width = size_.columns;
    switch (code) {
        case 0x07:
            if (bell_) bell_->beep();
            break;
        case 0x09:
            printable(' ');
            while (cursorColumn_ % 8 != 1) printable(' ');
            break;
        case 0x0A:
        case 0x0D:
            lineBreak();
            break;
        case 0x0B:
            cursorRow_ = cursorColumn_ = 1;
            break;
        case 0x0C:
            blankRows(1, lastRow);
            cursorRow_ = cursorColumn_ = 1;
            break;
        case 0x1C:
            if (cursorColumn_ < width) {
                ++cursorColumn_;
            } else if (cursorRow_ < lastRow - 1) {
                ++cursorRow_;
                cursorColumn_ = 1;
            }
            break;
        case 0x1D:
            if (cursorColumn_ > 1) {
                --cursorColumn_;
            } else if (cursorRow_ != 1 && cursorRow_ != lastRow) {
                --cursorRow_;
                cursorColumn_ = width;
            }
            break;
        case 0x1E:
            if (cursorRow_ != 1 && cursorRow_ != lastRow) --cursorRow_;
            break;
        case 0x1F:
            if (cursorRow_ < lastRow - 1) ++cursorRow_;
            break;
        default:
            printable(code);
    }
}

void ScreenModel::printable(std::uint8_t code) {
    if (cursorColumn_ > size_.columns) lineBreak();  // the pending wrap
    cells_[static_cast<std::size_t>((cursorRow_ - 1) * size_.columns + cursorColumn_ - 1)] = {
        code, attribute_};
    ++cursorColumn_;
}

void ScreenModel::lineBreak() {
    const int lastRow = size_.rows;
    cursorColumn_ = 1;
    if (cursorRow_ == lastRow) cursorRow_ = lastRow - 1;
    if (cursorRow_ == lastRow - 1) {
        // Rows 1 to R - 1 scroll; the last row lies outside the region.
        std::copy(cells_.begin() + size_.columns, cells_.begin() + (lastRow - 1) * size_.columns,
                  cells_.begin());
        blankRows(lastRow - 1, lastRow - 1);
    } else {
        ++cursorRow_;
    }
}

int ScreenModel::shownCursorColumn() const {
    return std::min(cursorColumn_, size_.columns);
}

}  // namespace quillfader
