// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The mouse as the main loop uses it: reset and release, and the text cell and buttons under
// the pointer; the terminal draws the pointer itself. Positions come from the terminal's mouse
// reports.

#include "platform/text_console.hpp"

#include <cstdint>

namespace pixva {

class MouseInterface {
  public:
    explicit MouseInterface(TextConsole& console) : console_(console) {}

    /// Switches mouse reporting on; true when the terminal reports the mouse.
    bool resetMouse();
    /// Switches mouse reporting off again, as the program's end does.
    void releaseMouse();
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

  private:
    TextConsole& console_;
    bool available_ = false;
};

} // namespace pixva
