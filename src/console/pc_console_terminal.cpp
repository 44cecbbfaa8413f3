/*
 * Draws frames on a cell console by turning codes into glyphs and writing the spans that differ
 * from shown_, the copy of the last frame. A new window size seen by takeRedrawRequest sets
 * whole_, which makes the next draw write everything. The first draw hides the cursor, and restore
 * shows it again.
 */
#include "console/pc_console_terminal.h"

#include "console/changed_spans.h"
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

// Compares with the size last read here or by size(), so a change already read is not reported
// again.
bool PcConsoleTerminal::takeRedrawRequest() {
    ScreenSize now = console_->size();
    if (now == size_) return false;
    size_ = now;
    whole_ = true;
    return true;
}

std::size_t PcConsoleTerminal::drawingMemory(ScreenSize size) const {
    const auto cellsOf = [](ScreenSize s) {
        return static_cast<std::size_t>(s.rows) * static_cast<std::size_t>(s.columns);
    };
    // Counts shown_ and run_ for the frame, plus a window of blank cells for when the sizes
    // differ.
    return cellsOf(size) * (sizeof(ScreenCell) + sizeof(ConsoleCell)) +
           cellsOf(console_->size()) * sizeof(ConsoleCell);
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
        // With the frame's width as `columns`, one call writes all its rows.
        writeSpan(cells, size.columns, 0, 0);
        drawn_ = true;
        whole_ = false;
    } else {
        forEachChangedSpan(shown_, cells, size, [&](const CellSpan& span) {
            writeSpan(span.cells, static_cast<int>(span.cells.size()), span.row, span.column);
        });
    }
    shown_.assign(cells.begin(), cells.end());
}

void PcConsoleTerminal::writeSpan(std::span<const ScreenCell> cells, int columns, int row,
                                  int column) {
    run_.resize(cells.size());
    // Bit 7 of the attribute, blinking, is masked off: 0x9F is written as 0x1F.
    for (std::size_t i = 0; i < cells.size(); ++i)
        run_[i] = {static_cast<char16_t>(cp437Glyph(cells[i].code)),
                   static_cast<std::uint8_t>(cells[i].attribute & 0x7F)};
    console_->writeCells(run_, columns, row, column);
}

std::optional<KeyPress> PcConsoleTerminal::readKey() {
    // Events that make no key press, such as Shift alone, are consumed and passed over.
    while (auto event = console_->readKeyEvent())
        if (auto key = translateConsoleKey(*event)) return key;
    return std::nullopt;
}

void PcConsoleTerminal::beginPlainText(int row, int column) {
    console_->placeCursor(row, column);
    plainText_ = true;
}

void PcConsoleTerminal::restore(int row, int column) {
    // Before the first draw the cursor was not hidden, so only the mode is restored. After plain
    // text the cursor stays where that text left it.
    if (drawn_) {
        console_->showCursor();
        if (!plainText_ && row > 0) console_->placeCursor(row, column);
    }
    console_->restoreMode();
    restored_ = true;
}

}  // namespace quillfader
