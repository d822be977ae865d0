// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Decimal numbers appended to a text being assembled: the listings print thousands of them,
// so no stream and no temporary string per number.

#include <charconv>
#include <cstdint>
#include <string>

namespace pixva {

/// The digits of `value`, right-aligned in `width` characters as printf's "%*u" and a
/// stream's setw pad them; a wider number is never cut.
inline void appendDecimal(std::string& out, std::uint64_t value, std::size_t width = 0) {
    char digits[20];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const auto length = static_cast<std::size_t>(end - digits);
    if (length < width)
        out.append(width - length, ' ');
    out.append(digits, length);
}

} // namespace pixva
