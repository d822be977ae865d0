// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What one pass of the main loop makes of the key it read and the mouse it sampled.

#include "ui/menu_table.hpp"

#include <cstdint>

namespace pixva {

/// The mouse as sampled in one pass: text cell (from 1) and button bits.
struct PointerSample {
    std::int16_t column = 0;
    std::int16_t row = 0;
    std::int16_t buttons = 0;
};

/// A left click (the left button alone) on the exit label.
bool isExitClick(const PointerSample& pointer);

/// The command of the first mapping rule that holds; CmdNone when none does. A click rule wins
/// over every navigation and marking key.
CommandCode mapInput(std::uint16_t key, const PointerSample& pointer);

} // namespace pixva
