// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Code page 437, the character set of the text screen and of every text the program writes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pixva {

/// The glyph a VGA card shows for the byte (control codes are glyphs too: 10h is the
/// triangle).
char32_t cp437ToUnicode(std::uint8_t byte);
std::optional<std::uint8_t> unicodeToCp437(char32_t code);
void appendUtf8(std::string& out, char32_t code);

/// Text conversions; ASCII control characters pass unchanged, unknown characters become '?'.
std::string cp437ToUtf8(std::string_view cp437);
/// cp437ToUtf8(cp437) appended to `out`.
void appendCp437AsUtf8(std::string& out, std::string_view cp437);
std::string utf8ToCp437(std::string_view utf8);

/// A character set name as nl_langinfo(CODESET) gives it that stands for UTF-8.
bool isUtf8Codeset(std::string_view codeset);

/// Every CP437 glyph as the bytes of `codeset` (a name iconv knows), empty where the set lacks
/// the glyph. A set iconv does not know has the printable ASCII glyphs only. No entry holds a
/// control code of the set, so none can move the cursor or start an escape sequence.
using CodesetGlyphs = std::array<std::string, 256>;
CodesetGlyphs cp437GlyphsIn(std::string_view codeset);

} // namespace pixva
