// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// German screen texts written as readable UTF-8 in the source and turned into CP437 bytes by the
// compiler: "Größe"_cp437 is a std::string_view of the bytes the text screen shows.

#include <cstddef>
#include <string_view>

namespace pixva {

namespace cp437_literal_detail {

/// The few non-ASCII characters the program's texts use; anything else does not compile.
consteval char toCp437(char32_t code) {
    switch (code) {
    case U'Ç':
        return '\x80';
    case U'ü':
        return '\x81';
    case U'é':
        return '\x82';
    case U'ä':
        return '\x84';
    case U'Ä':
        return '\x8E';
    case U'ö':
        return '\x94';
    case U'Ö':
        return '\x99';
    case U'Ü':
        return '\x9A';
    case U'ß':
        return '\xE1';
    case U'►':
        return '\x10';
    case U'◄':
        return '\x11';
    case U'═':
        return '\xCD';
    case U'║':
        return '\xBA';
    case U'╔':
        return '\xC9';
    case U'╗':
        return '\xBB';
    case U'╚':
        return '\xC8';
    case U'╝':
        return '\xBC';
    case U'─':
        return '\xC4';
    case U'│':
        return '\xB3';
    case U'╤':
        return '\xD1';
    case U'╧':
        return '\xCF';
    case U'├':
        return '\xC3';
    case U'┤':
        return '\xB4';
    default:
        break;
    }
    if (code < 0x80)
        return static_cast<char>(code);
    throw "character without a CP437 code in a screen text";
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
