// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bytes that make a terminal show the virtual text screen: only the cells that changed,
// every character through the CP437 table, the PC colours mapped to the terminal's.

#include "platform/cp437.hpp"
#include "platform/terminal/terminal_description.hpp"
#include "platform/text_console.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace pixva {

class ScreenEncoder {
  public:
    explicit ScreenEncoder(TerminalDescription terminal);

    /// The output that turns what the terminal shows into `cells` with the cursor.
    std::string update(const CellGrid& cells, int cursorColumn, int cursorRow, CursorShape shape);
    /// The terminal shows something else now: the next update clears it and draws every cell.
    void invalidate() { valid_ = false; }

    /// Switching to the program's screen, and back to the user's terminal as it was.
    std::string startSequence() const;
    std::string restoreSequence() const;
    std::string mouseSequence(bool on) const;
    /// On a terminal one row short the screen's top row (a frame line) is left out and every
    /// other row drawn one higher.
    void setTopRowHidden(bool hidden);
    bool topRowHidden() const { return hiddenRows_ == 1; }
    /// Shown instead of the screen while the terminal is too small for it: `cp437` broken at
    /// blanks into lines that fit `columns`, as many as fit `rows`.
    std::string tooSmallNotice(std::string_view cp437, int columns, int rows);

    const TerminalDescription& terminal() const { return terminal_; }

  private:
    /// Every cell that differs from what the terminal shows; all of them when it shows nothing
    /// of ours.
    void drawChangedCells(std::string& out, const CellGrid& cells);
    /// The SGR sequence of a PC attribute (background << 4 | foreground).
    std::string colourSequence(std::uint8_t attribute) const;
    /// One cell's character as the terminal gets it.
    void appendGlyph(std::string& out, std::uint8_t cp437);
    void moveTo(std::string& out, int column, int row);
    void leaveLineDrawing(std::string& out);

    TerminalDescription terminal_;
    CodesetGlyphs glyphs_; // every glyph in the locale's character set, where it has one
    CellGrid shown_{};
    bool valid_ = false;
    int column_ = 0; // where the terminal's cursor stands; 0 when not known
    int row_ = 0;
    int attribute_ = -1; // colours in effect; -1 when not known
    bool lineDrawing_ = false;
    bool cursorVisible_ = true;
    int hiddenRows_ = 0; // screen rows above the terminal's first
    int cursorColumn_ = 0;
    int cursorRow_ = 0;
};

} // namespace pixva
