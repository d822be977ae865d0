// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pixva {

/// Sixel images come in bands of six pixel rows.
inline constexpr int kSixelBand = 6;

/// Sixel of an RGBA image of at most 256 colours, every colour a register of its own, in the
/// order the colours first occur. Empty for more colours.
std::string encodeSixel(const std::vector<std::uint8_t>& rgba, int width, int height);

} // namespace pixva
