// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text at a screen cell, the one step every painter of the text screen repeats. Every byte is a
// glyph: a name holding CR or LF must not move the cursor into the frame or the next row.

#include "platform/text_console.hpp"

#include <string_view>

namespace pixva {

inline void writeAt(TextConsole& console, int column, int row, std::string_view text) {
    console.moveCursor(column, row);
    console.writeGlyphs(text);
}

} // namespace pixva
