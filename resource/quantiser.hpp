// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Turning true-colour pictures into 256-colour ones: one palette of six bits per channel for a
// set of pictures, or the nearest colours of a palette given.

#include "resource/indexed_png.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pixva {

/// One picture to quantise: width x height red, green, blue, alpha pixels, top row first.
struct RgbaPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::span<const std::uint8_t> rgba;
};

struct QuantisedPictures {
    /// Every colour a multiple of 4, so the resource's six bits hold it unchanged; the entry
    /// `transparent` is black and taken by no opaque pixel.
    std::array<Rgb8, 256> palette{};
    std::vector<std::vector<std::uint8_t>> indices; // one per picture, width x height
};

/// One palette for all `pictures`: up to 255 colours for the pixels that are not fully
/// transparent, chosen by the quantiser; fully transparent pixels get `transparent`. Nothing,
/// and the quantiser's complaint in `error`, when it fails. The quantiser computes with
/// `threads` worker threads (0: as its runtime chooses).
std::optional<QuantisedPictures> quantisePictures(std::span<const RgbaPicture> pictures,
                                                  std::uint8_t transparent, std::string& error,
                                                  unsigned threads = 0);

/// Each pixel as the index of the nearest colour of `palette` (squared distance, the lowest
/// index among equals), never `transparent`; fully transparent pixels get `transparent`.
std::vector<std::uint8_t> remapToPalette(const RgbaPicture& picture,
                                         std::span<const Rgb8, 256> palette,
                                         std::uint8_t transparent);

} // namespace pixva
