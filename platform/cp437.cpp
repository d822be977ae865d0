// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/cp437.hpp"

#include "platform/cp437_table.hpp"

#include <cerrno>
#include <iconv.h>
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

bool isUtf8Codeset(std::string_view codeset) {
    return codeset == "UTF-8" || codeset == "utf8" || codeset == "UTF8" || codeset == "utf-8";
}

namespace {

/// Bytes a terminal shows as one character: no C0 control or DEL, no lone C1 control, which an
/// eight-bit terminal takes as the start of a sequence, and no lone FFh, which terminals that
/// read the upper half as a 94-character set pass over and telnet takes as its escape.
bool showsAsCharacter(std::string_view bytes) {
    if (bytes.empty())
        return false;
    for (char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b < 0x20 || b == 0x7F)
            return false;
    }
    const auto first = static_cast<std::uint8_t>(bytes.front());
    return !(bytes.size() == 1 && ((first >= 0x80 && first < 0xA0) || first == 0xFF));
}

/// One glyph through the converter; empty when the set lacks it.
std::string convertGlyph(iconv_t converter, char32_t glyph) {
    std::string utf8;
    appendUtf8(utf8, glyph);
    char in[8];
    utf8.copy(in, sizeof in);
    char out[32];
    char* inPointer = in;
    char* outPointer = out;
    std::size_t inLeft = utf8.size();
    std::size_t outLeft = sizeof out;
    iconv(converter, nullptr, nullptr, nullptr, nullptr); // the initial shift state
    const std::size_t irreversible = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
    // A stateful set ends in its initial state again.
    const std::size_t reset = iconv(converter, nullptr, nullptr, &outPointer, &outLeft);
    // A replacement character counts as irreversible: the set does not have the glyph.
    if (irreversible != 0 || reset == static_cast<std::size_t>(-1) || inLeft != 0)
        return {};
    const std::string bytes(out, static_cast<std::size_t>(outPointer - out));
    return showsAsCharacter(bytes) ? bytes : std::string{};
}

} // namespace

CodesetGlyphs cp437GlyphsIn(std::string_view codeset) {
    CodesetGlyphs glyphs;
    if (isUtf8Codeset(codeset)) {
        for (std::size_t b = 0; b < glyphs.size(); ++b)
            appendUtf8(glyphs[b], kCp437Glyphs[b]);
        return glyphs;
    }
    const iconv_t converter = iconv_open(std::string(codeset).c_str(), "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        for (std::size_t b = 0x20; b < 0x7F; ++b)
            glyphs[b] = std::string(1, static_cast<char>(b));
        return glyphs;
    }
    for (std::size_t b = 0; b < glyphs.size(); ++b)
        glyphs[b] = convertGlyph(converter, kCp437Glyphs[b]);
    iconv_close(converter);
    return glyphs;
}

} // namespace pixva
