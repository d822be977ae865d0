// SPDX-License-Identifier: GPL-3.0-or-later
// The one CP437 table and what is derived from it: conversions both ways and the literal.
#include "platform/cp437.hpp"
#include "platform/cp437_literal.hpp"

#include <gtest/gtest.h>

namespace pixva {
namespace {

// Checks the CP437 conversions with glyphs fixed by hand, a round trip over the bytes, and whole
// strings through the literal and the UTF-8 functions. The fixed glyphs are needed because a round
// trip alone would still pass if two table entries were swapped.
TEST(Cp437Test, GlyphsOfTheVgaFont) {
    struct Case {
        std::uint8_t byte;
        char32_t glyph;
    };
    const Case cases[] = {
        {0x00, U' '}, {0x01, U'☺'},  {0x0A, U'◙'}, {0x0D, U'♪'},      {0x10, U'►'}, {0x1B, U'←'},
        {0x22, U'"'}, {0x5C, U'\\'}, {0x7F, U'⌂'}, {0x84, U'ä'},      {0x9E, U'₧'}, {0xB3, U'│'},
        {0xCD, U'═'}, {0xE1, U'ß'},  {0xFE, U'■'}, {0xFF, U'\u00A0'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cp437ToUnicode(c.byte), c.glyph) << int{c.byte};
}

TEST(Cp437Test, EveryGlyphLeadsBackToItsByte) {
    // Starts at 1 because bytes 0 and 0x20 share the blank, which can lead back to only one of
    // them.
    for (int byte = 1; byte < 256; ++byte) {
        const auto b = static_cast<std::uint8_t>(byte);
        EXPECT_EQ(unicodeToCp437(cp437ToUnicode(b)), b) << byte;
    }
    EXPECT_EQ(unicodeToCp437(U' '), 0x20) << "the blank of byte 0 is the space";
    EXPECT_EQ(unicodeToCp437(U'ø'), std::nullopt);
}

TEST(Cp437Test, LiteralTakesItsBytesFromTheTable) {
    // The expected string is split before the e, which would otherwise be read as another digit of
    // the hex escape.
    static_assert("Größe"_cp437 == "Gr\x94\xE1"
                                   "e");
    static_assert("╔═►◄╝"_cp437 == "\xC9\xCD\x10\x11\xBC");
    static_assert("Ç ü é ä Ä ö Ö Ü ß"_cp437 == "\x80 \x81 \x82 \x84 \x8E \x94 \x99 \x9A \xE1");
    EXPECT_EQ(cp437ToUtf8("Größe"_cp437), "Größe");
    EXPECT_EQ(utf8ToCp437("Höhe ░▒▓"), "H\x94he \xB0\xB1\xB2");
}

} // namespace
} // namespace pixva
