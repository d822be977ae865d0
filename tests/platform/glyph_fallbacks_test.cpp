// SPDX-License-Identifier: GPL-3.0-or-later
// What a terminal without UTF-8 gets for each kind of glyph.
#include "platform/terminal/glyph_fallbacks.hpp"

#include <gtest/gtest.h>

namespace pixva {
namespace {

TEST(GlyphFallbacksTest, LinesThenAsciiThenQuestionMark) {
    struct Case {
        char32_t glyph;
        char lineDrawing; // 0: none
        char ascii;       // without line drawing
    };
    const Case cases[] = {
        {U'╔', 'l', '+'}, {U'═', 'q', '-'}, {U'║', 'x', '|'}, {U'╬', 'n', '+'}, {U'▒', 'a', '#'},
        {U'█', '0', '#'}, {U'π', '{', '*'}, {U'£', '}', 'L'}, {U'♦', '`', '+'}, {U'é', 0, 'e'},
        {U'Ö', 0, 'O'},   {U'ß', 0, 's'},   {U'÷', 0, '/'},   {U'►', 0, '>'},   {U'\u00A0', 0, ' '},
        {U'☺', 0, '?'},   {U'A', 0, 'A'},
    };
    for (const Case& c : cases) {
        const char vt100 = lineDrawingCharacter(c.glyph);
        EXPECT_EQ(vt100, c.lineDrawing) << static_cast<std::uint32_t>(c.glyph);
        EXPECT_EQ(vt100 != 0 ? asciiLine(vt100) : nearestAscii(c.glyph), c.ascii)
            << static_cast<std::uint32_t>(c.glyph);
    }
}

} // namespace
} // namespace pixva
