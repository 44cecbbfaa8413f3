#include "console/screen_presenter.h"

namespace quillfader {
namespace {

constexpr std::chrono::milliseconds frameInterval{1000 / 30};

}  // namespace

void ScreenPresenter::changed(std::span<const ScreenCell> cells, ScreenSize size) {
    if (!terminal_) return;
    pending_ = true;
    auto now = clock_.now();
    if (!drawn_ || now - lastFrame_ >= frameInterval) draw(cells, size, now);
}

void ScreenPresenter::presentNow(std::span<const ScreenCell> cells, ScreenSize size) {
    if (pending_) draw(cells, size, clock_.now());
}

void ScreenPresenter::draw(std::span<const ScreenCell> cells, ScreenSize size,
                           std::chrono::milliseconds now) {
    terminal_->draw(cells, size);
    pending_ = false;
    drawn_ = true;
    lastFrame_ = now;
}

}  // namespace quillfader
