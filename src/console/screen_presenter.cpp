#include "console/screen_presenter.h"

#include <algorithm>

namespace quillfader {
namespace {

constexpr std::chrono::milliseconds frameInterval{1000 / 30};

// A PC text screen never had fewer.
constexpr int fewestRows = 25;
constexpr int fewestColumns = 40;
// The model is drawn whole, so it takes no more than a screen could show;
// a terminal that says it is larger shows it from its top left corner.
constexpr int mostRows = 1000;
constexpr int mostColumns = 1000;

}  // namespace

ScreenSize ScreenPresenter::open() {
    if (!terminal_) return {};
    terminalSize_ = terminal_->size();
    if (terminalSize_.rows < fewestRows || terminalSize_.columns < fewestColumns) return {};
    return {std::min(terminalSize_.rows, mostRows), std::min(terminalSize_.columns, mostColumns)};
}

std::size_t ScreenPresenter::drawingMemory(ScreenSize model) const {
    if (!terminal_) return 0;
    const auto cells =
        static_cast<std::size_t>(model.rows) * static_cast<std::size_t>(model.columns);
    return cells * sizeof(ScreenCell) + terminal_->drawingMemory(model);
}

void ScreenPresenter::changed(const ScreenImage& image) {
    if (!terminal_ || plainText_) return;
    pending_ = true;
    auto now = clock_.now();
    if (drawn_ && now - lastFrame_ < frameInterval) return;
    if (terminal_->takeRedrawRequest()) terminalSize_ = terminal_->size();
    draw(image, now);
}

void ScreenPresenter::presentNow(const ScreenImage& image) {
    if (!terminal_ || plainText_) return;
    if (terminal_->takeRedrawRequest()) {
        terminalSize_ = terminal_->size();
        pending_ = true;
    }
    if (pending_ || topFor(image) != top_) draw(image, clock_.now());
}

void ScreenPresenter::beginPlainText(const ScreenImage& image, int row, int column) {
    if (!terminal_) return;
    presentNow(image);
    plainText_ = true;
    terminal_->beginPlainText(row - top_ + 1, windowColumn(image, column));
}

void ScreenPresenter::restore(const ScreenImage& image, int row, int column) {
    if (!terminal_) return;
    presentNow(image);
    terminal_->restore(row - top_ + 1, windowColumn(image, column));
}

ScreenSize ScreenPresenter::windowSize(ScreenSize model) const {
    return {std::min(model.rows, terminalSize_.rows),
            std::min(model.columns, terminalSize_.columns)};
}

int ScreenPresenter::topFor(const ScreenImage& image) const {
    const int rows = windowSize(image.size).rows;
    int top = std::clamp(top_, 1, image.size.rows - rows + 1);
    if (image.cursorRow < top) top = image.cursorRow;
    if (image.cursorRow > top + rows - 1) top = image.cursorRow - rows + 1;
    return top;
}

int ScreenPresenter::windowColumn(const ScreenImage& image, int column) const {
    return std::min(column, windowSize(image.size).columns);
}

void ScreenPresenter::draw(const ScreenImage& image, std::chrono::milliseconds now) {
    const ScreenSize window = windowSize(image.size);
    top_ = topFor(image);
    if (window == image.size) {
        terminal_->draw(image.cells, image.size);
    } else {
        window_.clear();
        for (int row = top_; row < top_ + window.rows; ++row) {
            auto first = image.cells.begin() + (row - 1) * image.size.columns;
            window_.insert(window_.end(), first, first + window.columns);
        }
        terminal_->draw(window_, window);
    }
    pending_ = false;
    drawn_ = true;
    lastFrame_ = now;
}

}  // namespace quillfader
