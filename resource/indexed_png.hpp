// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Indexed PNG files: 8-bit palette indices with a palette of 8-bit RGB colours.

#include "platform/video/frame_png.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pixva {

using Rgb8 = PngColour;

/// The PNG bytes of a width x height picture of `indices` (top row first) and its `colours`
/// (at most 256), with `transparent` fully transparent through tRNS; empty when the sizes do not
/// fit together or the encoder fails.
std::vector<std::uint8_t> encodeIndexedPng(std::uint32_t width, std::uint32_t height,
                                           std::span<const std::uint8_t> indices,
                                           std::span<const Rgb8> colours,
                                           std::optional<std::uint8_t> transparent = std::nullopt);

} // namespace pixva
