// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Mouse reports of the terminal (X10 `ESC [ M b c r` and SGR `ESC [ < b ; c ; r M|m`) as the
// text cell under the pointer and the buttons held.

#include "platform/text_console.hpp"

#include <optional>
#include <string_view>

namespace pixva {

class MouseReportReader {
  public:
    /// The state after a complete sequence that is a mouse report; nullopt for any other.
    std::optional<MouseState> read(std::string_view sequence);

  private:
    MouseState state_{}; // buttons held so far: a report tells one button's change
};

} // namespace pixva
