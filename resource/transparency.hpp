// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Alpha made into what a 256-colour game draws: each pixel is either the transparent index or
// opaque, and no opaque pixel uses the transparent index.

#include "resource/indexed_png.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace pixva {

struct AlphaRule {
    /// A pixel with alpha below this is transparent; the others are opaque.
    std::uint8_t threshold = 128;
    /// Partly transparent pixels that stay opaque are composited over this colour first;
    /// without it they keep their own colour.
    std::optional<Rgb8> matte;
};

struct AlphaCounts {
    std::size_t transparent = 0; // pixels given the transparent index
    std::size_t madeOpaque = 0;  // pixels with alpha below 255 that stay opaque
    AlphaCounts& operator+=(const AlphaCounts& other) {
        transparent += other.transparent;
        madeOpaque += other.madeOpaque;
        return *this;
    }
};

/// "RRGGBB" in hexadecimal digits as a colour; nothing for any other text.
std::optional<Rgb8> parseHexColour(std::string_view text);

/// One opaque colour under `rule`: `colour` at `alpha`, composited over the matte if any.
Rgb8 opaqueColour(Rgb8 colour, std::uint8_t alpha, const AlphaRule& rule);

/// Red, green, blue, alpha pixels in place: every alpha becomes 0 or 255 by `rule`.
AlphaCounts applyAlphaRule(std::span<std::uint8_t> rgba, const AlphaRule& rule);

/// An indexed picture whose transparent pixels all use one index.
struct IndexedResult {
    std::vector<std::uint8_t> indices;
    std::array<Rgb8, 256> palette{};
    AlphaCounts counts;
};

/// The indices and palette of an indexed picture (`alpha` per palette entry) with every entry
/// that `rule` makes transparent mapped to `transparentIndex`. An opaque pixel on that index
/// moves to another entry of the same colour, else to an entry no opaque pixel uses (given the
/// colour), else to the nearest other colour. Opaque entries below full alpha take their colour
/// from `opaqueColour`. Indices past the palette are black and opaque.
IndexedResult mapIndexedTransparency(std::span<const std::uint8_t> indices,
                                     std::span<const Rgb8> palette,
                                     std::span<const std::uint8_t> alpha, const AlphaRule& rule,
                                     std::uint8_t transparentIndex);

} // namespace pixva
