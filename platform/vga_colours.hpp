// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sixteen colours of the VGA text attributes, as its colour registers hold them after a
// mode set: the text screen on a terminal and the palette of a new graphics mode both use them.

#include <array>
#include <cstdint>

namespace pixva {

/// A 6-bit colour register value spread over 8 bits, so that 63 becomes 255.
constexpr std::uint8_t widenSixBit(std::uint8_t v) {
    v &= 0x3F;
    return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

struct SixBitColour {
    std::uint8_t red, green, blue;
};

/// 2Ah for a colour's normal intensity, 15h more for the bright ones; colour 6 is brown, not
/// dark yellow.
inline constexpr std::array<SixBitColour, 16> kVgaTextColours = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0x2A},
    {0x00, 0x2A, 0x00},
    {0x00, 0x2A, 0x2A},
    {0x2A, 0x00, 0x00},
    {0x2A, 0x00, 0x2A},
    {0x2A, 0x15, 0x00},
    {0x2A, 0x2A, 0x2A},
    {0x15, 0x15, 0x15},
    {0x15, 0x15, 0x3F},
    {0x15, 0x3F, 0x15},
    {0x15, 0x3F, 0x3F},
    {0x3F, 0x15, 0x15},
    {0x3F, 0x15, 0x3F},
    {0x3F, 0x3F, 0x15},
    {0x3F, 0x3F, 0x3F},
}};

} // namespace pixva
