// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal/glyph_fallbacks.hpp"

#include <string_view>

namespace pixva {

namespace {

// Finds replacements for glyphs by searching small constant tables from the front. Box and block
// glyphs go through lineDrawingCharacter() to a VT100 character, which asciiLine() can turn into
// plain ASCII, so the second table is keyed by what the first one yields. nearestAscii() is a
// separate path that starts from the glyph itself. Nothing is kept between calls, and each
// function has its own answer for a glyph that is not found.
struct Fallback {
    char32_t glyph;
    char shown;
};

// The table's size is deduced from the array, so rows can be added freely; of two rows for one
// glyph the first wins.
template <std::size_t N> char lookUp(const Fallback (&table)[N], char32_t glyph, char missing) {
    for (const Fallback& entry : table)
        if (entry.glyph == glyph)
            return entry.shown;
    return missing;
}

// Box and block glyphs to the VT100 line-drawing set: double and mixed lines become single.
constexpr Fallback kLineDrawing[] = {
    {U'┌', 'l'}, {U'╔', 'l'}, {U'╒', 'l'}, {U'╓', 'l'}, {U'┐', 'k'}, {U'╗', 'k'}, {U'╕', 'k'},
    {U'╖', 'k'}, {U'└', 'm'}, {U'╚', 'm'}, {U'╘', 'm'}, {U'╙', 'm'}, {U'┘', 'j'}, {U'╝', 'j'},
    {U'╛', 'j'}, {U'╜', 'j'}, {U'─', 'q'}, {U'═', 'q'}, {U'│', 'x'}, {U'║', 'x'}, {U'├', 't'},
    {U'╠', 't'}, {U'╞', 't'}, {U'╟', 't'}, {U'┤', 'u'}, {U'╣', 'u'}, {U'╡', 'u'}, {U'╢', 'u'},
    {U'┬', 'w'}, {U'╦', 'w'}, {U'╤', 'w'}, {U'╥', 'w'}, {U'┴', 'v'}, {U'╩', 'v'}, {U'╧', 'v'},
    {U'╨', 'v'}, {U'┼', 'n'}, {U'╬', 'n'}, {U'╪', 'n'}, {U'╫', 'n'}, {U'░', 'a'}, {U'▒', 'a'},
    {U'▓', 'a'}, {U'█', '0'}, {U'▄', '0'}, {U'▀', '0'}, {U'▌', '0'}, {U'▐', '0'}, {U'■', '0'},
    {U'·', '~'}, {U'∙', '~'}, {U'°', 'f'}, {U'±', 'g'}, {U'≤', 'y'}, {U'≥', 'z'}, {U'π', '{'},
    {U'£', '}'}, {U'♦', '`'},
};

// Plain ASCII for the line-drawing characters; anything else there is a corner or crossing.
constexpr Fallback kAsciiLines[] = {
    {U'q', '-'}, {U'x', '|'}, {U'a', '#'}, {U'0', '#'}, {U'~', '.'}, {U'f', 'o'},
    {U'g', '#'}, {U'y', '<'}, {U'z', '>'}, {U'{', '*'}, {U'}', 'L'}, {U'`', '+'},
};

// The nearest ASCII character of the glyphs outside Latin-1's letters.
constexpr Fallback kNearestAscii[] = {
    {0xA0, ' '}, {U'¢', 'c'}, {U'¥', 'Y'}, {U'ª', 'a'}, {U'º', 'o'}, {U'¡', '!'}, {U'¿', '?'},
    {U'«', '<'}, {U'»', '>'}, {U'ƒ', 'f'}, {U'α', 'a'}, {U'Γ', 'G'}, {U'Σ', 's'}, {U'σ', 's'},
    {U'µ', 'u'}, {U'τ', 't'}, {U'Φ', 'f'}, {U'φ', 'f'}, {U'Θ', 'O'}, {U'Ω', 'O'}, {U'δ', 'd'},
    {U'ε', 'e'}, {U'►', '>'}, {U'→', '>'}, {U'◄', '<'}, {U'←', '<'}, {U'↑', '^'}, {U'▲', '^'},
    {U'↓', 'v'}, {U'▼', 'v'}, {U'•', 'o'}, {U'◘', 'o'}, {U'○', 'o'}, {U'◙', 'o'}, {U'÷', '/'},
    {U'≈', '~'}, {U'≡', '='}, {U'√', 'v'}, {U'²', '2'}, {U'ⁿ', 'n'}, {U'∞', '8'}, {U'∩', 'n'},
    {U'⌂', '^'},
};

} // namespace

char lineDrawingCharacter(char32_t glyph) {
    return lookUp(kLineDrawing, glyph, 0);
}

// '║' becomes 'x' and then '|', while '╔' becomes 'l', which has no row here and so ends as '+'.
char asciiLine(char vt100) {
    // By way of unsigned char, since a negative char would otherwise widen to a huge code point.
    return lookUp(kAsciiLines, static_cast<char32_t>(static_cast<unsigned char>(vt100)), '+');
}

char nearestAscii(char32_t glyph) {
    // Control characters and 7Fh fail this test and end as '?'.
    if (glyph >= 0x20 && glyph < 0x7F)
        return static_cast<char>(glyph);
    // U+00C0-U+00FF, accents dropped.
    constexpr std::string_view kLatin1 =
        "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
    // The string must keep exactly 64 characters, one for each code point in this range: 'é' is
    // U+00E9, index 41, 'e'.
    if (glyph >= 0xC0 && glyph <= 0xFF)
        return kLatin1[glyph - 0xC0];
    return lookUp(kNearestAscii, glyph, '?');
}

} // namespace pixva
