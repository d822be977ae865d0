// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Code page 437 as the VGA text font draws it: the glyph of every byte, control codes included
// (10h is the triangle, 0Dh the note). Byte 00h shows as a blank, FFh as a no-break space.
// The one table of the character set; conversions and the _cp437 literal are derived from it.

#include <string_view>

namespace pixva {

inline constexpr std::u32string_view kCp437Glyphs = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"       // 00h
                                                    U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼"       // 10h
                                                    U" !\"#$%&'()*+,-./"      // 20h
                                                    U"0123456789:;<=>?"       // 30h
                                                    U"@ABCDEFGHIJKLMNO"       // 40h
                                                    U"PQRSTUVWXYZ[\\]^_"      // 50h
                                                    U"`abcdefghijklmno"       // 60h
                                                    U"pqrstuvwxyz{|}~⌂"       // 70h
                                                    U"ÇüéâäàåçêëèïîìÄÅ"       // 80h
                                                    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"       // 90h
                                                    U"áíóúñÑªº¿⌐¬½¼¡«»"       // A0h
                                                    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"       // B0h
                                                    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"       // C0h
                                                    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"       // D0h
                                                    U"αßΓπΣσµτΦΘΩδ∞φε∩"       // E0h
                                                    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0"; // F0h
static_assert(kCp437Glyphs.size() == 256);

} // namespace pixva
