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
#include <utility>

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
    /// Where the screen stands in a terminal of `columns` x `rows`: centred on black in a larger
    /// one; in one a row short, without its top row (a frame line) and every other row one
    /// higher, or without its bottom row while keepTopRow holds.
    void setTerminalSize(int columns, int rows);
    void setKeepTopRow(bool keep);
    /// The screen cell (column, row from 1) shown at a terminal cell; column 81 and row 26 for
    /// a terminal cell outside the screen.
    std::pair<int, int> screenCell(int terminalColumn, int terminalRow) const;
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
    /// Moves to a screen cell, through the screen's place in the terminal.
    void moveToCell(std::string& out, int column, int row);
    /// Black over every terminal cell outside the screen.
    void paintMargins(std::string& out);
    /// The screen rows the terminal shows.
    int firstShownRow() const { return leftOutRow_ == 1 ? 2 : 1; }
    int lastShownRow() const { return leftOutRow_ == kScreenRows ? kScreenRows - 1 : kScreenRows; }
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
    int terminalColumns_ = kScreenColumns;
    int terminalRows_ = kScreenRows;
    int originColumn_ = 0; // terminal cells left of and above the screen
    int originRow_ = 0;
    int leftOutRow_ = 0; // the screen row a terminal one row short leaves out; 0: none
    bool keepTopRow_ = false;
    int cursorColumn_ = 0;
    int cursorRow_ = 0;
};

} // namespace pixva
