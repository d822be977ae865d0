// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The mouse as the main loop and the dispatcher use it: reset, pointer shown or hidden, and the
// text cell and buttons under the pointer. Positions come from the terminal's mouse reports.

#include "platform/text_console.hpp"

#include <cstdint>

namespace pixva {

class MouseInterface {
  public:
    explicit MouseInterface(TextConsole& console) : console_(console) {}

    /// Switches mouse reporting on; true when the terminal reports the mouse, and the pointer
    /// then counts as shown.
    bool resetMouse();
    /// Switches mouse reporting off again, as the program's end does.
    void releaseMouse();
    void showMouseCursor();
    void hideMouseCursor();
    /// Bit 0 left, bit 1 right, bit 2 middle; 0 without mouse support. The buttons that go with
    /// the position last read; a click since the last call counts as held this once.
    std::uint16_t mouseButtons();
    /// Text column 1-80 under the pointer.
    std::uint16_t mouseColumn();
    /// Text row 1-25 under the pointer.
    std::uint16_t mouseRow();

    /// Presses seen so far; a change since the last look means a new press.
    std::uint32_t pressCount() const { return console_.pressCount(); }

    bool available() const { return available_; }
    /// The pointer's show count as a mouse driver keeps it: 0 shown, below 0 hidden.
    int pointerLevel() const { return pointerLevel_; }

  private:
    TextConsole& console_;
    bool available_ = false;
    int pointerLevel_ = -1;
};

} // namespace pixva
