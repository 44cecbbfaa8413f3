// The screen on a byte terminal: frames through the ANSI screen writer, keys
// through the ANSI key decoder.
#pragma once

#include <memory>

#include "console/ansi_key_decoder.h"
#include "console/ansi_screen_writer.h"
#include "console/screen_terminal.h"
#include "platform/terminal_devices.h"

namespace quillfader {

class AnsiTerminal : public Terminal {
  public:
    explicit AnsiTerminal(std::unique_ptr<ByteTerminal> device);
    ~AnsiTerminal() override;

    ScreenSize size() override { return device_->size(); }
    bool takeRedrawRequest() override;
    void draw(std::span<const ScreenCell> cells, ScreenSize size) override;
    // The copy of the frame shown, and the pieces the frame goes out in.
    std::size_t drawingMemory(ScreenSize size) const override {
        return static_cast<std::size_t>(size.rows) * static_cast<std::size_t>(size.columns) *
                   sizeof(ScreenCell) +
               2 * AnsiScreenWriter::framePieceSize;
    }
    void beep() override { device_->write("\a"); }
    std::optional<KeyPress> readKey() override;
    void waitForKey() override { device_->waitForInput(std::nullopt); }
    void discardKeys() override;
    void beginPlainText(int row, int column) override;
    void switchBreakCheckingOff() override { device_->switchBreakCheckingOff(); }
    void restoreBreakChecking() override { device_->restoreBreakChecking(); }
    void restore(int row, int column) override;

  private:
    std::unique_ptr<ByteTerminal> device_;
    AnsiScreenWriter writer_;
    AnsiKeyDecoder decoder_;
    bool drawn_ = false;
    bool plainText_ = false;
    bool restored_ = false;
};

}  // namespace quillfader
