#include "console/console_screen.h"

#include "runtime/numbers.h"

namespace quillfader {

void ConsoleScreen::openConsole(const std::function<void(std::size_t)>& keepRoomFor) {
    const ScreenSize size = presenter_.open();
    if (keepRoomFor) keepRoomFor(presenter_.drawingMemory(size));
    model_.resize(size);
    // Without a terminal to draw on, standard output may be a terminal all
    // the same (no controlling terminal).
    const bool outputIsTerminal = streams_.outputIsTerminal();
    if (!(terminal_ && outputIsTerminal))
        stream_.emplace(streams_, model_.size().columns, outputIsTerminal);
}

void ConsoleScreen::clearScreen() {
    model_.clearScreen();
    present();
}

void ConsoleScreen::setColour(int colour, Where where) {
    model_.setColour(colour, where);
}

void ConsoleScreen::moveCursor(int row, int column, Where where) {
    model_.moveCursor(row, column, where);
}

void ConsoleScreen::writeText(const Text& text, bool lineEnd) {
    write(text, lineEnd);
}

// The count's printed number, without making a text.
void ConsoleScreen::writeCount(std::int32_t count, bool lineEnd) {
    if (stream_) return stream_->writeCount(count, lineEnd);
    char bytes[printedNumberRoom];
    write(std::string_view(bytes, putPrintedNumber(bytes, count)), lineEnd);
}

// On the screen the line is shown once it is whole: one look at the clock
// for the line, and no frame of half a line.
void ConsoleScreen::writeCountLine(std::int32_t count, std::string_view between, const Text& last) {
    if (stream_) return stream_->writeCountLine(count, between, last);
    char bytes[printedNumberRoom];
    model_.writeItem(std::string_view(bytes, putPrintedNumber(bytes, count)), false);
    model_.writeItem(between, false);
    model_.writeItem(last, true);
    present();
}

void ConsoleScreen::writeCountLines(int row, int column, std::int32_t first, std::int32_t last,
                                    std::string_view between, const Text& tail, Where where) {
    // The stream's lines leave the cursor where the first move put it.
    if (stream_) {
        model_.moveCursor(row, column, where);
        return stream_->writeCountLines(first, last, between, tail);
    }
    for (std::int32_t count = first;; ++count) {
        model_.moveCursor(row, column, where);
        writeCountLine(count, between, tail);
        if (count == last) return;
    }
}

void ConsoleScreen::write(std::string_view item, bool lineEnd) {
    if (stream_) {
        stream_->writeItem(item, lineEnd);
    } else {
        model_.writeItem(item, lineEnd);
        present();
    }
}

ScreenImage ConsoleScreen::image() const {
    return {model_.cells(), model_.size(), model_.cursorRow()};
}

void ConsoleScreen::present() {
    presenter_.changed(image());
}

void ConsoleScreen::flushStream() {
    if (stream_) stream_->flush();
}

void ConsoleScreen::flush() {
    flushStream();
    presenter_.presentNow(image());
}

void ConsoleScreen::beginPlainText() {
    flush();
    if (!stream_)
        presenter_.beginPlainText(image(), model_.cursorRow(), model_.shownCursorColumn());
}

void ConsoleScreen::restoreConsole() {
    flushStream();
    presenter_.restore(image(), model_.cursorRow(), model_.shownCursorColumn());
}

}  // namespace quillfader
