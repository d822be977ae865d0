// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The 16 PC text colours by name.

#include <cstdint>

namespace pixva::colour {

// Each value must fit in four bits, since writeValue splits a console attribute into text colour
// (low nibble) and background (high nibble): kRed on kLightGrey is 0x74.
inline constexpr std::uint8_t kBlack = 0;
inline constexpr std::uint8_t kBlue = 1;
inline constexpr std::uint8_t kGreen = 2;
inline constexpr std::uint8_t kCyan = 3;
inline constexpr std::uint8_t kRed = 4;
inline constexpr std::uint8_t kMagenta = 5;
inline constexpr std::uint8_t kBrown = 6;
inline constexpr std::uint8_t kLightGrey = 7;
// From here on each value is a colour of the first eight plus 8: kYellow 14 is kBrown 6 + 8.
inline constexpr std::uint8_t kDarkGrey = 8;
inline constexpr std::uint8_t kLightBlue = 9;
inline constexpr std::uint8_t kLightGreen = 10;
inline constexpr std::uint8_t kLightCyan = 11;
inline constexpr std::uint8_t kLightRed = 12;
inline constexpr std::uint8_t kLightMagenta = 13;
inline constexpr std::uint8_t kYellow = 14;
inline constexpr std::uint8_t kWhite = 15;

} // namespace pixva::colour
