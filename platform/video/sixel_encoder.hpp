// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pixva {

/// Sixel images come in bands of six pixel rows.
inline constexpr int kSixelBand = 6;
/// The most colour registers an image is encoded with.
inline constexpr int kMostSixelRegisters = 1024;

/// Sixel of an RGBA image of at most `registers` colours (at most kMostSixelRegisters), every
/// colour a register of its own, in the order the colours first occur. Empty for more colours.
std::string encodeSixel(const std::vector<std::uint8_t>& rgba, int width, int height,
                        int registers = 256);

/// Merges the colours of an RGBA image until at most `most` are left: each time the two
/// nearest, the rarer one taking the other's value, so that the common colours stay exact.
/// An image of more than kMostMergedColours colours first loses low bits of each channel.
inline constexpr std::size_t kMostMergedColours = 1024;
void mergeColours(std::vector<std::uint8_t>& rgba, int most);

} // namespace pixva
