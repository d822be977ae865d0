// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The virtual 80 x 25 text screen of CP437 characters and colour attributes, as the text memory
// of a VGA card holds it, with the keyboard and mouse that reach the program through it.
// Every screen write of the program goes here; a ConsoleDevice shows it.

#include "platform/timer.hpp"

#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <string_view>

namespace pixva {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
/// The fewest terminal rows the screen is shown in: one short, its top row, a frame line, is
/// left out.
inline constexpr int kMinimumTerminalRows = kScreenRows - 1;

struct Cell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = 0x07; // background << 4 | foreground
    bool operator==(const Cell&) const = default;
};

using CellGrid = std::array<Cell, kScreenColumns * kScreenRows>;

enum class CursorShape { Hidden, Underline };

/// The text cell under the pointer (column and row from 1), and the buttons held (bit 0 left,
/// 1 right, 2 middle).
struct MouseState {
    std::uint16_t column = 1;
    std::uint16_t row = 1;
    std::uint16_t buttons = 0;
    bool operator==(const MouseState&) const = default;
};

/// The terminal, or a test double, behind the console.
class ConsoleDevice {
  public:
    virtual ~ConsoleDevice() = default;
    /// Shows the cells and the cursor; sends only what changed since the last call.
    virtual void present(const CellGrid& cells, int cursorColumn, int cursorRow,
                         CursorShape shape) = 0;
    /// Forgets what the terminal shows, so that the next present draws every cell.
    virtual void invalidate() = 0;
    /// Waits up to timeoutMs (-1: until input arrives, 0: not at all) and decodes what arrived:
    /// key codes (scan code high, character low) appended, mouse state updated.
    /// Returns true when any input arrived.
    virtual bool poll(int timeoutMs, std::deque<std::uint16_t>& keys, MouseState& mouse) = 0;
    /// Switches mouse reporting; true when the device delivers mouse reports.
    virtual bool enableMouse(bool on) = 0;
    /// False while the screen cannot be seen (a terminal too small for it).
    virtual bool showsScreen() const { return true; }
    /// A terminal one row short leaves out the screen's bottom row instead of its top row.
    virtual void keepTopRowWhenShort(bool) {}
};

class TextConsole {
  public:
    TextConsole(ConsoleDevice& device, Timer& timer, Speaker& speaker);

    /// Mode 3: clears the screen only when another mode was active; colours become the normal
    /// ones (light grey on black), the whole screen the output window.
    void setTextMode3();
    /// The same without a mode switch.
    void reinitialise();
    /// A graphics mode has replaced the text screen; the next setTextMode3 switches back.
    void enterGraphicsMode();
    bool inTextMode() const { return textMode_; }

    void setTextColor(std::uint8_t colour);
    void setBackground(std::uint8_t colour);
    std::uint8_t attribute() const { return attribute_; }
    void clearScreen();
    void moveCursor(int column, int row);
    int cursorColumn() const { return column_; }
    int cursorRow() const { return row_; }
    /// CP437 bytes at the cursor; line feed goes one row down, carriage return to column 1.
    void write(std::string_view cp437);
    /// Every byte as its CP437 glyph at the cursor, line feed and carriage return included:
    /// for names and other bytes read from files, which must never move the cursor.
    void writeGlyphs(std::string_view cp437);
    void setCursorShape(CursorShape shape);
    CursorShape cursorShape() const { return shape_; }

    /// Two bytes a cell (character, attribute), row by row.
    void saveRect(int left, int top, int right, int bottom, std::span<std::uint8_t> out) const;
    void restoreRect(int left, int top, int right, int bottom, std::span<const std::uint8_t> in);

    /// Line input: line[0] capacity n, at most n - 1 characters, echoed at the cursor; Enter ends,
    /// Esc ends as an empty line would, Backspace and Left arrow erase, other extended keys and
    /// control characters are ignored. line[1] gets the count,
    /// the text follows from line[2], zero-terminated. False when Esc ended it.
    bool readLine(std::span<std::uint8_t> line);
    /// One key, no echo, discarded.
    void waitKey();
    /// One key, or a mouse press that comes while waiting; either is discarded. A press that
    /// ends the wait is not seen as a click afterwards, and its button counts as up until it
    /// is released.
    void waitKeyOrClick();
    /// The same, waiting at most timeoutMs (0: only input already there); false when neither a
    /// key nor a press came.
    bool waitKeyOrClick(int timeoutMs);
    /// The waiting key's code without removing it; 0 when none, FFFFh when the code is 0.
    std::uint16_t peekKey();
    bool keyAvailable();
    /// Removes and returns one key, waiting for it.
    std::uint16_t readKey();
    /// A real pause; input typed meanwhile stays queued.
    void pause(std::uint16_t milliseconds);
    void toneOn(std::uint16_t hertz);
    void toneOff();

    /// The mouse as last reported, after taking in input that is already waiting. A press whose
    /// buttons were not taken yet stays in it, with the press's position, even when its release
    /// came: a click read in one go with its release is still seen once. Presses that came after
    /// it wait their turn, one for each take.
    MouseState mouse();
    /// The buttons of the state mouse() last gave, without taking in new input, so that they
    /// belong to the position read with it; takes the oldest kept press, reported only once.
    std::uint16_t takeMouseButtons();
    /// Mouse presses so far, each counted when its buttons are taken, or, while a key is
    /// awaited, when it comes; a change tells a new press from a button still held.
    std::uint32_t pressCount() const { return pressCount_; }
    bool enableMouse(bool on);
    /// While on, a terminal one row short leaves out the screen's bottom row, not its top row.
    void keepTopRowWhenShort(bool keep) { device_.keepTopRowWhenShort(keep); }
    /// Shows the screen and blocks until input arrives, or until timeoutMs passed (-1: forever).
    void waitForInput(int timeoutMs = -1);
    /// Sends the screen to the device.
    void present();
    /// Sends the screen and waits until the device shows it, so that what it holds is seen.
    void waitUntilShown();

    const CellGrid& cells() const { return cells_; }
    const Cell& cell(int column, int row) const;
    ConsoleDevice& device() { return device_; }

  private:
    Cell& at(int column, int row);
    /// `keepPresses` false while a key is awaited: the mouse is not looked at then.
    void takeWaitingInput(int timeoutMs, bool keepPresses = true);
    void lineFeed();
    void putGlyph(std::uint8_t byte);

    ConsoleDevice& device_;
    Timer& timer_;
    Speaker& speaker_;
    CellGrid cells_{};
    std::deque<std::uint16_t> keys_;
    MouseState mouse_{};
    std::deque<MouseState> keptPresses_; // where each press was and its buttons, oldest first
    std::uint32_t pressCount_ = 0;
    bool swallowHeld_ = false; // a press ended a wait; its button is up for the caller
    int column_ = 1;
    int row_ = 1;
    std::uint8_t attribute_ = 0x07;
    CursorShape shape_ = CursorShape::Underline;
    bool textMode_ = true;
};

} // namespace pixva
