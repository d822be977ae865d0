// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a terminal without UTF-8 shows for a CP437 glyph: the VT100 line-drawing character where
// it has one, otherwise the nearest ASCII character.

namespace pixva {

/// The VT100 line-drawing character for a box or block glyph, 0 when there is none.
char lineDrawingCharacter(char32_t glyph);
/// Plain ASCII for a line-drawing character, where the terminal has no line drawing of its own.
char asciiLine(char vt100);
/// The nearest ASCII character of a glyph: letters without their accents, '?' when none is near.
char nearestAscii(char32_t glyph);

} // namespace pixva
