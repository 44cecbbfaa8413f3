#include "console/ansi_terminal.h"

namespace quillfader {
namespace {

// How long the bytes of one escape sequence may take to arrive, so that a
// lone Esc can be told from the start of a sequence.
constexpr std::chrono::milliseconds escapeTimeout{50};

}  // namespace

AnsiTerminal::AnsiTerminal(std::unique_ptr<ByteTerminal> device)
    : device_(std::move(device)), writer_(device_->takesUtf8()) {
    device_->setBytesForFatalSignal(AnsiScreenWriter::restoreAnywhere);
}

AnsiTerminal::~AnsiTerminal() {
    if (!restored_) restore(0, 0);
    device_->restoreBreakChecking();
}

bool AnsiTerminal::takeRedrawRequest() {
    if (!device_->takeRedrawRequest()) return false;
    writer_.redrawWhole();
    return true;
}

void AnsiTerminal::draw(std::span<const ScreenCell> cells, ScreenSize size) {
    // A frame that does not cover the terminal leaves nothing from before.
    if (!drawn_ && size != device_->size()) writer_.redrawWhole();
    drawn_ = true;
    writer_.frame(cells, size, [&](std::string_view piece) { device_->write(piece); });
}

std::optional<KeyPress> AnsiTerminal::readKey() {
    decoder_.feed(device_->readWaiting());
    if (auto key = decoder_.next(false)) return key;
    if (decoder_.empty()) return std::nullopt;
    if (device_->waitForInput(escapeTimeout)) decoder_.feed(device_->readWaiting());
    return decoder_.next(true);
}

void AnsiTerminal::discardKeys() {
    device_->discardInput();
    decoder_.clear();
}

void AnsiTerminal::beginPlainText(int row, int column) {
    device_->write(AnsiScreenWriter::plainTextAt(row, column));
    plainText_ = true;
}

void AnsiTerminal::restore(int row, int column) {
    std::string bytes = writer_.restore(plainText_ ? 0 : row, column);
    if (!bytes.empty()) device_->write(bytes);
    device_->restoreMode();
    restored_ = true;
}

}  // namespace quillfader
