// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts written as readable UTF-8 in the source and turned into CP437 bytes by the compiler:
// "Größe"_cp437 is a std::string_view of the bytes the text screen shows and the files hold.

#include "platform/cp437_table.hpp"

#include <cstddef>
#include <string_view>

namespace pixva {

namespace cp437_literal_detail {

/// ASCII stands for itself; anything else is looked up in the glyph table, and a character
/// without a CP437 code does not compile.
consteval char toCp437(char32_t code) {
    if (code < 0x80)
        return static_cast<char>(code);
    for (std::size_t byte = 0; byte < kCp437Glyphs.size(); ++byte)
        if (kCp437Glyphs[byte] == code)
            return static_cast<char>(static_cast<unsigned char>(byte));
    throw "character without a CP437 code in a text";
}

} // namespace cp437_literal_detail

template <std::size_t N> struct Cp437Literal {
    char bytes[N]{};
    std::size_t size = 0;

    consteval Cp437Literal(const char (&utf8)[N]) {
        std::size_t i = 0;
        while (i + 1 < N) {
            const auto lead = static_cast<unsigned char>(utf8[i]);
            char32_t code = lead;
            std::size_t extra = 0;
            if (lead >= 0xF0) {
                code = lead & 0x07u;
                extra = 3;
            } else if (lead >= 0xE0) {
                code = lead & 0x0Fu;
                extra = 2;
            } else if (lead >= 0xC0) {
                code = lead & 0x1Fu;
                extra = 1;
            }
            for (std::size_t k = 1; k <= extra; ++k)
                code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
            bytes[size++] = cp437_literal_detail::toCp437(code);
            i += extra + 1;
        }
    }
};

template <Cp437Literal Text> constexpr std::string_view operator""_cp437() {
    return {Text.bytes, Text.size};
}

} // namespace pixva
