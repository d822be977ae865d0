// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// 8-bit colour channels made into the six bits a resource keeps: rounded to the nearest value,
// and written so that the build's division by 4 gives that value.

#include <cstdint>

namespace pixva {

/// The 6-bit value nearest to an 8-bit channel. A multiple of 4 is this system's own widening
/// of v / 4 (and of every common widening for the values they share), so it maps back to it;
/// any other value is rounded on the scale 0..255 to 0..63.
constexpr std::uint8_t nearestSixBit(std::uint8_t v) {
    if (v % 4 == 0)
        return static_cast<std::uint8_t>(v / 4);
    return static_cast<std::uint8_t>((v * 63 + 127) / 255);
}

/// The colour-table value the import writes for `v`: `v` itself where the build's division by
/// 4 already gives the nearest 6-bit value, else that value times 4.
constexpr std::uint8_t channelForBuild(std::uint8_t v) {
    const std::uint8_t six = nearestSixBit(v);
    return v / 4 == six ? v : static_cast<std::uint8_t>(six * 4);
}

} // namespace pixva
