#include "console/pc_console_terminal.h"

#include "console/cp437.h"
#include "console/pc_console_keys.h"

namespace quillfader {

PcConsoleTerminal::~PcConsoleTerminal() {
    if (!restored_) restore(0, 0);
    console_->restoreBreakChecking();
}

ScreenSize PcConsoleTerminal::size() {
    size_ = console_->size();
    return size_;
}

bool PcConsoleTerminal::takeRedrawRequest() {
    ScreenSize now = console_->size();
    if (now == size_) return false;
    size_ = now;
    whole_ = true;
    return true;
}

void PcConsoleTerminal::draw(std::span<const ScreenCell> cells, ScreenSize size) {
    if (whole_ || shown_.size() != cells.size()) {
        if (!drawn_) console_->hideCursor();
        // A frame that does not cover the window leaves nothing from before.
        if (size != size_) {
            auto rows = static_cast<std::size_t>(size_.rows);
            auto columns = static_cast<std::size_t>(size_.columns);
            run_.assign(rows * columns, ConsoleCell{});
            console_->writeCells(run_, size_.columns, 0, 0);
        }
        writeRun(cells, size.columns, 0, 0);
        shown_.assign(cells.begin(), cells.end());
        drawn_ = true;
        whole_ = false;
        return;
    }
    for (int row = 0; row < size.rows; ++row) {
        auto shownRow = std::span(shown_).subspan(static_cast<std::size_t>(row * size.columns),
                                                  static_cast<std::size_t>(size.columns));
        auto nextRow = cells.subspan(static_cast<std::size_t>(row * size.columns),
                                     static_cast<std::size_t>(size.columns));
        std::size_t column = 0;
        while (column < nextRow.size()) {
            if (shownRow[column] == nextRow[column]) {
                ++column;
                continue;
            }
            std::size_t end = column;
            while (end < nextRow.size() && shownRow[end] != nextRow[end]) ++end;
            auto run = nextRow.subspan(column, end - column);
            writeRun(run, static_cast<int>(run.size()), row, static_cast<int>(column));
            std::copy(run.begin(), run.end(), shownRow.begin() + static_cast<long>(column));
            column = end;
        }
    }
}

void PcConsoleTerminal::writeRun(std::span<const ScreenCell> cells, int columns, int row,
                                 int column) {
    run_.resize(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i)
        run_[i] = {static_cast<char16_t>(cp437Glyph(cells[i].code)),
                   static_cast<std::uint8_t>(cells[i].attribute & 0x7F)};
    console_->writeCells(run_, columns, row, column);
}

std::optional<KeyPress> PcConsoleTerminal::readKey() {
    while (auto event = console_->readKeyEvent())
        if (auto key = translateConsoleKey(*event)) return key;
    return std::nullopt;
}

void PcConsoleTerminal::beginPlainText(int row, int column) {
    console_->placeCursor(row, column);
    plainText_ = true;
}

void PcConsoleTerminal::restore(int row, int column) {
    if (drawn_) {
        console_->showCursor();
        if (!plainText_ && row > 0) console_->placeCursor(row, column);
    }
    console_->restoreMode();
    restored_ = true;
}

}  // namespace quillfader
