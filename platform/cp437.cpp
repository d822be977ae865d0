// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/cp437.hpp"

#include "platform/cp437_table.hpp"

#include <unordered_map>

namespace pixva {

char32_t cp437ToUnicode(std::uint8_t byte) {
    return kCp437Glyphs[byte];
}

std::optional<std::uint8_t> unicodeToCp437(char32_t code) {
    static const auto reverse = [] {
        std::unordered_map<char32_t, std::uint8_t> map;
        for (int b = 255; b >= 0; --b)
            map[kCp437Glyphs[static_cast<std::size_t>(b)]] = static_cast<std::uint8_t>(b);
        for (int b = 32; b < 127; ++b) // printable ASCII maps to itself
            map[static_cast<char32_t>(b)] = static_cast<std::uint8_t>(b);
        return map;
    }();
    const auto it = reverse.find(code);
    if (it == reverse.end())
        return std::nullopt;
    return it->second;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string cp437ToUtf8(std::string_view cp437) {
    std::string out;
    appendCp437AsUtf8(out, cp437);
    return out;
}

void appendCp437AsUtf8(std::string& out, std::string_view cp437) {
    for (char c : cp437) {
        const auto b = static_cast<std::uint8_t>(c);
        // Text keeps its ASCII control characters; only bytes of the upper half are glyphs.
        if (b < 0x80)
            out.push_back(c);
        else
            appendUtf8(out, kCp437Glyphs[b]);
    }
}

std::string utf8ToCp437(std::string_view utf8) {
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<std::uint8_t>(utf8[i]);
        char32_t c = b;
        std::size_t len = 1;
        if (b >= 0xF0) {
            len = 4;
            c = b & 0x07;
        } else if (b >= 0xE0) {
            len = 3;
            c = b & 0x0F;
        } else if (b >= 0xC0) {
            len = 2;
            c = b & 0x1F;
        }
        if (i + len > utf8.size())
            len = 1;
        for (std::size_t k = 1; k < len; ++k)
            c = (c << 6) | (static_cast<std::uint8_t>(utf8[i + k]) & 0x3F);
        if (len == 1)
            c = b;
        if (c < 0x80)
            out.push_back(static_cast<char>(c));
        else
            out.push_back(static_cast<char>(unicodeToCp437(c).value_or('?')));
        i += len;
    }
    return out;
}

} // namespace pixva
