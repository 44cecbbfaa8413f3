#include "console/ansi_screen_writer.h"

#include "console/changed_spans.h"
#include "console/cp437.h"

namespace quillfader {
namespace {

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// PC colours count blue 1, green 2, red 4; the terminal's red 1, green 2,
// blue 4.
int terminalColour(int pc) {
    return (pc & 2) | ((pc & 1) << 2) | ((pc & 4) >> 2);
}

std::string sgr(std::uint8_t attribute) {
    int foreground = attribute & 0x0F;
    int background = (attribute >> 4) & 0x07;
    std::string out = "\x1b[0;";
    if (attribute & 0x80) out += "5;";
    out += std::to_string((foreground & 8 ? 90 : 30) + terminalColour(foreground & 7));
    out += ';';
    out += std::to_string(40 + terminalColour(background));
    out += 'm';
    return out;
}

// Blinking changes only what a glyph draws, so on a PC a blinking blank
// shows its background alone; some terminals show blink as a lighter
// background instead, which would make a bar of such cells.
std::uint8_t shownAttribute(const ScreenCell& cell) {
    const bool drawsNothing = cell.code == 0x00 || cell.code == ' ' || cell.code == 0xFF;
    return drawsNothing ? static_cast<std::uint8_t>(cell.attribute & 0x7F) : cell.attribute;
}

std::string cursorTo(int row, int column) {
    return "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
}

}  // namespace

std::string AnsiScreenWriter::frame(std::span<const ScreenCell> cells, ScreenSize size) {
    std::string out;
    frame(cells, size, [&](std::string_view piece) { out += piece; });
    return out;
}

void AnsiScreenWriter::frame(std::span<const ScreenCell> cells, ScreenSize size,
                             const std::function<void(std::string_view)>& send) {
    std::string& out = piece_;
    out.clear();
    // Cursor hidden, no autowrap while drawing; again after a stop had the
    // terminal put back.
    if (!written_ || clear_) out += "\x1b[?25l\x1b[?7l";
    if (clear_) {
        out += "\x1b[0m\x1b[2J";
        shown_.clear();
    }
    clear_ = false;
    int attribute = -1;
    // Runs never touch: each starts with a cursor move.
    forEachChangedSpan(shown_, cells, size, [&](const CellSpan& span) {
        out += cursorTo(span.row + 1, span.column + 1);
        for (const ScreenCell& cell : span.cells) {
            if (shownAttribute(cell) != attribute) {
                attribute = shownAttribute(cell);
                out += sgr(shownAttribute(cell));
            }
            glyph(out, cell.code);
            if (out.size() >= framePieceSize) {
                send(out);
                out.clear();
            }
        }
    });
    if (!out.empty()) send(out);
    out.clear();
    shown_.assign(cells.begin(), cells.end());
    written_ = true;
}

std::string AnsiScreenWriter::plainTextAt(int row, int column) {
    return "\x1b[0m\x1b[?7h" + cursorTo(row, column);
}

std::string AnsiScreenWriter::restore(int row, int column) const {
    if (!written_) return "";
    std::string out = "\x1b[0m\x1b[?7h";
    if (row > 0) out += cursorTo(row, column);
    return out + "\x1b[?25h";
}

void AnsiScreenWriter::glyph(std::string& out, std::uint8_t code) const {
    char32_t c = cp437Glyph(code);
    if (utf8_) {
        appendUtf8(out, c);
    } else {
        out += c >= 0x20 && c < 0x7F ? static_cast<char>(c)
                                     : (c == U' ' || c == U'\u00A0' ? ' ' : '?');
    }
}

}  // namespace quillfader
