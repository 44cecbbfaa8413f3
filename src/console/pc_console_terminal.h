// The screen on a cell console, whose cells carry the PC attribute byte as
// it is. Blinking has no form there: a blinking cell shows its plain colour.
#pragma once

#include <memory>
#include <vector>

#include "console/screen_terminal.h"
#include "platform/terminal_devices.h"

namespace quillfader {

class PcConsoleTerminal : public Terminal {
  public:
    explicit PcConsoleTerminal(std::unique_ptr<CellConsole> console)
        : console_(std::move(console)) {}
    ~PcConsoleTerminal() override;

    ScreenSize size() override;
    // When the console's window has changed its size.
    bool takeRedrawRequest() override;
    // Only the runs of cells that changed since the last frame are written.
    void draw(std::span<const ScreenCell> cells, ScreenSize size) override;
    // The copy of the frame shown, the console's cells of it, and the blanks
    // of a window larger than the frame.
    std::size_t drawingMemory(ScreenSize size) const override;
    void beep() override { console_->beep(); }
    std::optional<KeyPress> readKey() override;
    void waitForKey() override { console_->waitForInput(); }
    void discardKeys() override { console_->discardInput(); }
    void beginPlainText(int row, int column) override;
    void switchBreakCheckingOff() override { console_->switchBreakCheckingOff(); }
    void restoreBreakChecking() override { console_->restoreBreakChecking(); }
    void restore(int row, int column) override;

  private:
    void writeSpan(std::span<const ScreenCell> cells, int columns, int row, int column);

    std::unique_ptr<CellConsole> console_;
    ScreenSize size_;
    std::vector<ScreenCell> shown_;
    std::vector<ConsoleCell> run_;
    bool drawn_ = false;
    bool whole_ = true;
    bool plainText_ = false;
    bool restored_ = false;
};

}  // namespace quillfader
