// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text at a screen cell, the one step every painter of the text screen repeats.

#include "platform/text_console.hpp"

#include <string_view>

namespace pixva {

inline void writeAt(TextConsole& console, int column, int row, std::string_view text) {
    console.moveCursor(column, row);
    console.write(text);
}

} // namespace pixva
