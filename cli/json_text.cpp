// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/json_text.hpp"

namespace pixva::cli {

namespace {
/// Length of the valid UTF-8 sequence at `i`, 0 when the bytes there are not one.
std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and the range
    // tests would fail.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    // 0x80 to 0xC1 cannot start a sequence: they are continuation bytes or leads of overlong
    // forms. 0xE2 gives 3.
    std::size_t length = c < 0x80                ? 1
                         : c >= 0xC2 && c < 0xE0 ? 2
                         : c >= 0xE0 && c < 0xF0 ? 3
                         : c >= 0xF0 && c < 0xF5 ? 4
                                                 : 0;
    // Tested before later bytes are read: E2 82 at the end of the text needs three bytes and gives
    // 0.
    if (length == 0 || i + length > s.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((b(i + k) & 0xC0) != 0x80)
            return 0;
    // Overlong forms, surrogates and code points beyond U+10FFFF.
    if ((c == 0xE0 && b(i + 1) < 0xA0) || (c == 0xED && b(i + 1) >= 0xA0) ||
        (c == 0xF0 && b(i + 1) < 0x90) || (c == 0xF4 && b(i + 1) >= 0x90))
        return 0;
    return length;
}

} // namespace

std::string jsonString(std::string_view utf8) {
    std::string out;
    appendJsonString(out, utf8);
    return out;
}

void appendJsonString(std::string& out, std::string_view utf8) {
    constexpr const char* kHexDigits = "0123456789abcdef";
    out.push_back('"');
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = utf8SequenceLength(utf8, i);
        if (length == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\u00";
            out.push_back(kHexDigits[c >> 4]);
            out.push_back(kHexDigits[c & 0xF]);
        } else {
            out.append(utf8.substr(i, length));
        }
        i += length;
    }
    out.push_back('"');
}

} // namespace pixva::cli
