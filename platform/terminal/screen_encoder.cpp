// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal/screen_encoder.hpp"

#include "platform/terminal/glyph_fallbacks.hpp"

#include "platform/cp437.hpp"
#include "platform/vga_colours.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

namespace pixva {

namespace {

// PC colour number to ANSI colour number: the PC has blue at 1 and red at 4, ANSI the reverse.
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

/// The 8-bit red;green;blue of a VGA text colour, for a 24-bit SGR sequence.
std::string rgbParameters(std::size_t colour) {
    const SixBitColour& c = kVgaTextColours[colour];
    return std::to_string(widenSixBit(c.red)) + ';' + std::to_string(widenSixBit(c.green)) + ';' +
           std::to_string(widenSixBit(c.blue));
}

/// Byte by byte: most updates come from input polls with nothing redrawn, and one memcmp is
/// far cheaper than comparing the 2000 cells one by one.
bool sameCells(const CellGrid& a, const CellGrid& b) {
    // memcmp would also compare padding bytes; the assertion makes sure a Cell has none, so equal
    // cells always have equal bytes.
    static_assert(std::has_unique_object_representations_v<Cell>);
    return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

} // namespace

// glyphs_ reads terminal_, not the moved-from parameter, and so relies on terminal_ being declared
// before it in the class.
ScreenEncoder::ScreenEncoder(TerminalDescription terminal)
    : terminal_(std::move(terminal)), glyphs_(cp437GlyphsIn(terminal_.codeset)) {}

// Leaves the tracked state alone. The first update clears and draws everything because valid_
// starts false; when the screen is entered again later, invalidate() has to be called as well.
std::string ScreenEncoder::startSequence() const {
    return terminal_.enterScreen + terminal_.enterMetaEscape + terminal_.hideCursor +
           "\x1b[0m\x1b[H\x1b[2J";
}

// Mouse reports, colours and character set are reset before the alternate screen is left, so that
// none of them carries over to the user's screen. The line drawing exit is sent whatever
// lineDrawing_ says.
std::string ScreenEncoder::restoreSequence() const {
    return mouseSequence(false) + "\x1b[0m" + terminal_.leaveLineDrawing + terminal_.defaultCursor +
           terminal_.showCursor + terminal_.leaveMetaEscape + terminal_.leaveScreen;
}

// Mode 1000 reports presses and releases, 1002 adds motion while a button is held, and 1006
// selects the SGR form of the reports. They are switched off in reverse order.
std::string ScreenEncoder::mouseSequence(bool on) const {
    return on ? "\x1b[?1000h\x1b[?1002h\x1b[?1006h" : "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
}

// Each sequence begins with a reset, so bold from an earlier cell cannot linger. Attribute 0x1F,
// bright white on blue, gives 0;97;44 with bright colours and 0;1;37;44 without; a bright
// background without them falls back to its dark counterpart.
std::string ScreenEncoder::colourSequence(std::uint8_t attribute) const {
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x0F; // bit 7: bright, not blinking
    if (terminal_.trueColour())
        return "\x1b[0;38;2;" + rgbParameters(static_cast<std::size_t>(foreground)) + ";48;2;" +
               rgbParameters(static_cast<std::size_t>(background)) + 'm';
    std::string sgr = "\x1b[0;";
    if (foreground < 8)
        sgr += std::to_string(30 + kAnsiColour[foreground]);
    else if (terminal_.brightColours)
        sgr += std::to_string(90 + kAnsiColour[foreground - 8]);
    else
        sgr += "1;" + std::to_string(30 + kAnsiColour[foreground - 8]);
    if (background < 8)
        return sgr + ';' + std::to_string(40 + kAnsiColour[background]) + 'm';
    if (terminal_.brightColours)
        return sgr + ';' + std::to_string(100 + kAnsiColour[background - 8]) + 'm';
    return sgr + ';' + std::to_string(40 + kAnsiColour[background - 8]) + 'm';
}

void ScreenEncoder::leaveLineDrawing(std::string& out) {
    if (lineDrawing_) {
        out += terminal_.leaveLineDrawing;
        lineDrawing_ = false;
    }
}

// Tries the locale's own glyph first, then the VT100 line drawing set, then plain ASCII. The
// terminal stays in line drawing mode from one line glyph to the next, so a frame does not switch
// sets at each cell; whoever writes anything else calls leaveLineDrawing first.
void ScreenEncoder::appendGlyph(std::string& out, std::uint8_t cp437) {
    const std::string& native = glyphs_[cp437];
    if (!native.empty()) {
        leaveLineDrawing(out);
        out += native;
        return;
    }
    // What the locale's character set lacks.
    const char32_t code = cp437ToUnicode(cp437);
    const char vt100 = lineDrawingCharacter(code);
    if (vt100 != 0 && !terminal_.enterLineDrawing.empty()) {
        if (!lineDrawing_) {
            out += terminal_.enterLineDrawing;
            lineDrawing_ = true;
        }
        char shown = vt100;
        const auto& map = terminal_.lineDrawingMap;
        // The map holds pairs, and an odd character at its end is ignored. A character that is not
        // listed goes out unchanged.
        for (std::size_t i = 0; i + 1 < map.size(); i += 2) {
            if (map[i] == vt100) {
                shown = map[i + 1];
                break;
            }
        }
        out.push_back(shown);
        return;
    }
    leaveLineDrawing(out);
    out.push_back(vt100 != 0 ? asciiLine(vt100) : nearestAscii(code));
}

// With the top row left out, screen row 2 lands on terminal row 1. screenCell is the inverse and
// must change together with this.
void ScreenEncoder::moveToCell(std::string& out, int column, int row) {
    const int shift = leftOutRow_ == 1 ? 1 : 0;
    moveTo(out, column + originColumn_, row - shift + originRow_);
}

// In a terminal of 100 x 30 the origin is 10 columns and 2 rows: rows 1-2 and 28-30 are blanked
// whole, and rows 3-27 get columns 1-10 and 91-100. Runs only after a clear, from update.
void ScreenEncoder::paintMargins(std::string& out) {
    const int shownRows = lastShownRow() - firstShownRow() + 1;
    if (terminalColumns_ <= kScreenColumns && terminalRows_ <= shownRows)
        return;
    leaveLineDrawing(out);
    out += colourSequence(0x00);
    attribute_ = 0x00;
    const int rightStart = originColumn_ + kScreenColumns + 1;
    for (int row = 1; row <= terminalRows_; ++row) {
        const bool screenRow = row > originRow_ && row <= originRow_ + shownRows;
        if (!screenRow) {
            moveTo(out, 1, row);
            out.append(static_cast<std::size_t>(terminalColumns_), ' ');
            column_ = 0; // the last column written: the terminal may wrap or not
            continue;
        }
        if (originColumn_ > 0) {
            moveTo(out, 1, row);
            out.append(static_cast<std::size_t>(originColumn_), ' ');
            column_ += originColumn_;
        }
        if (rightStart <= terminalColumns_) {
            moveTo(out, rightStart, row);
            out.append(static_cast<std::size_t>(terminalColumns_ - rightStart + 1), ' ');
            column_ = 0;
        }
    }
}

// Sends nothing when the cursor is already there, so column_ and row_ must follow everything that
// is written. Terminal columns count from 1, so a column_ of 0 forces the next move out.
void ScreenEncoder::moveTo(std::string& out, int column, int row) {
    if (column == column_ && row == row_)
        return;
    out += "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
    column_ = column;
    row_ = row;
}

void ScreenEncoder::drawChangedCells(std::string& out, const CellGrid& cells) {
    bool hidden = !cursorVisible_;
    for (int row = firstShownRow(); row <= lastShownRow(); ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            const auto index = static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1);
            const Cell& cell = cells[index];
            // Skipped cells leave column_ as it is, so the next changed cell needs a move, while
            // neighbouring changed cells follow each other without one.
            if (valid_ && cell == shown_[index])
                continue;
            if (!hidden) { // no cursor flicker across the screen while cells change
                out += terminal_.hideCursor;
                hidden = true;
                cursorVisible_ = false;
            }
            moveToCell(out, column, row);
            if (cell.attribute != attribute_) {
                leaveLineDrawing(out);
                out += colourSequence(cell.attribute);
                attribute_ = cell.attribute;
            }
            appendGlyph(out, cell.character);
            shown_[index] = cell;
            // The glyphs of the control codes are the likeliest to be drawn at a width other
            // than one; the next cell is placed afresh. After column 80 the terminal may wrap.
            const bool oddWidth = cell.character < 0x20 || cell.character == 0x7F;
            if (oddWidth || column == kScreenColumns)
                column_ = 0;
            else
                ++column_;
        }
    }
    // The rows the terminal has no room for count as shown, so an unchanged screen is found
    // unchanged by the quick comparison.
    if (leftOutRow_ != 0) {
        // Cells are stored row by row: leaving out row 25 copies the 80 cells from index 1920,
        // leaving out row 1 those from index 0.
        const auto first = static_cast<std::ptrdiff_t>((leftOutRow_ - 1) * kScreenColumns);
        std::copy_n(cells.begin() + first, kScreenColumns, shown_.begin() + first);
    }
    leaveLineDrawing(out);
}

// Returns an empty string when neither cells nor cursor changed. The order matters: clear and
// margins, then cells, then the cursor, which drawing has moved and may have hidden.
std::string ScreenEncoder::update(const CellGrid& cells, int cursorColumn, int cursorRow,
                                  CursorShape shape) {
    std::string out;
    if (!valid_) {
        out += terminal_.hideCursor;
        out += "\x1b[0m\x1b[H\x1b[2J";
        column_ = 1;
        row_ = 1;
        // The reset gives the terminal's default colours, which match no PC attribute, so the
        // first thing drawn has to send its own.
        attribute_ = -1;
        cursorVisible_ = false;
        lineDrawing_ = false;
        paintMargins(out);
    }
    if (!valid_ || !sameCells(cells, shown_))
        drawChangedCells(out, cells);
    // Set only now, because drawChangedCells reads it to decide whether shown_ can be relied on.
    valid_ = true;

    if (shape == CursorShape::Hidden) {
        if (cursorVisible_) {
            out += terminal_.hideCursor;
            cursorVisible_ = false;
        }
    } else if (!cursorVisible_ || cursorColumn != cursorColumn_ || cursorRow != cursorRow_ ||
               !out.empty()) {
        // A cursor on the row left out is held at the nearest row shown. moveToCell adds nothing
        // if the cursor already stands there.
        moveToCell(out, cursorColumn, std::clamp(cursorRow, firstShownRow(), lastShownRow()));
        if (!cursorVisible_) {
            out += terminal_.underlineCursor;
            out += terminal_.showCursor;
            cursorVisible_ = true;
        }
    }
    cursorColumn_ = cursorColumn;
    cursorRow_ = cursorRow;
    return out;
}

void ScreenEncoder::setTerminalSize(int columns, int rows) {
    const int originColumn = std::max(0, (columns - kScreenColumns) / 2);
    const int originRow = std::max(0, (rows - kScreenRows) / 2);
    // A terminal of 24 rows loses screen row 1, or row 25 while keepTopRow_ holds. Just one row is
    // ever left out, so fewer than 24 rows call for tooSmallNotice instead.
    const int leftOut = rows >= kScreenRows ? 0 : keepTopRow_ ? kScreenRows : 1;
    // Only a real change forces a full redraw, so the same size can be set again at no cost.
    if (columns != terminalColumns_ || rows != terminalRows_ || originColumn != originColumn_ ||
        originRow != originRow_ || leftOut != leftOutRow_)
        invalidate();
    terminalColumns_ = columns;
    terminalRows_ = rows;
    originColumn_ = originColumn;
    originRow_ = originRow;
    leftOutRow_ = leftOut;
}

void ScreenEncoder::setKeepTopRow(bool keep) {
    keepTopRow_ = keep;
    // Works out the row left out again for the same size; with 25 rows or more it stays 0 and
    // nothing is redrawn.
    setTerminalSize(terminalColumns_, terminalRows_);
}

// Undoes moveToCell: in a terminal of 100 x 30, cell (11, 3) is screen cell (1, 1). Margins fall
// outside the range checked here.
std::pair<int, int> ScreenEncoder::screenCell(int terminalColumn, int terminalRow) const {
    const int shift = leftOutRow_ == 1 ? 1 : 0;
    const int column = terminalColumn - originColumn_;
    const int row = terminalRow - originRow_ + shift;
    if (column < 1 || column > kScreenColumns || row < firstShownRow() || row > lastShownRow())
        return {kScreenColumns + 1, kScreenRows + 1};
    return {column, row};
}

// Invalidates first, as the notice overwrites the screen and shown_ no longer tells what is
// visible. With 9 columns the width is 8, and "window too small" breaks into "window", "too" and
// "small".
std::string ScreenEncoder::tooSmallNotice(std::string_view cp437, int columns, int rows) {
    invalidate();
    std::string out = terminal_.hideCursor + "\x1b[0m\x1b[H\x1b[2J";
    cursorVisible_ = false;
    column_ = 1;
    row_ = 1;
    // The last column stays free: some terminals wrap as soon as it is written.
    const auto width = static_cast<std::size_t>(columns > 1 ? columns - 1 : 1);
    std::size_t start = 0;
    for (int line = 1; line <= rows && start < cp437.size(); ++line) {
        while (start < cp437.size() && cp437[start] == ' ')
            ++start;
        std::size_t end = std::min(cp437.size(), start + width);
        if (end < cp437.size() && cp437[end] != ' ') {
            // Back to the last blank; a word longer than the line is cut.
            const std::size_t blank = cp437.rfind(' ', end);
            // When the only blanks lie before start, the word is longer than the line, and end
            // stays at the full width.
            if (blank != std::string_view::npos && blank > start)
                end = blank;
        }
        moveTo(out, 1, line);
        for (std::size_t i = start; i < end; ++i)
            appendGlyph(out, static_cast<std::uint8_t>(cp437[i]));
        leaveLineDrawing(out);
        start = end;
    }
    column_ = 0; // the next update places the cursor afresh
    return out;
}

} // namespace pixva
