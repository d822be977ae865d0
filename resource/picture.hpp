// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pictures that the import turns into 8-bit bitmaps: PNG of every colour type and 24- or
// 32-bit bitmaps, read whole into memory; and the classic 8-bit bitmap the import writes.

#include "resource/bitmap_check.hpp"
#include "resource/decoded.hpp"
#include "resource/indexed_png.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pixva {

/// The largest picture a read takes: one sprite (the builder's HiRes limit) by default; a strip
/// or sheet that is cut into frames may be larger, each frame is held to the sprite limit.
struct PictureLimits {
    std::uint32_t width = kHiResLimits.width;
    std::uint32_t height = kHiResLimits.height;
    std::uint64_t pixels = std::uint64_t{kHiResLimits.width} * kHiResLimits.height;
};
/// Strips and sheets: 64 Mi bytes of RGBA at most.
inline constexpr PictureLimits kSheetLimits{65535, 65535, 16u << 20};

struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    /// A palette PNG: its indices and colours exactly as stored.
    bool indexed = false;
    std::vector<std::uint8_t> indices;      // width x height, top row first
    std::vector<Rgb8> palette;              // at most 256
    std::vector<std::uint8_t> paletteAlpha; // per palette entry, 255 where the file says none
    /// Any other picture: red, green, blue, alpha per pixel, top row first.
    std::vector<std::uint8_t> rgba;
};

/// Whether a picture of that size is past the limits, with the reason, its size and the limit in
/// `error` when it is.
bool pictureTooLarge(std::uint32_t width, std::uint32_t height, std::string& error,
                     const PictureLimits& limits = {});

/// The picture in `path` (PNG or 24/32-bit bitmap, known by its first bytes); no picture, and
/// the reason, for anything else or a picture larger than `limits`.
Decoded<Picture> readPicture(const std::string& path, const PictureLimits& limits = {});

/// An indexed picture as red, green, blue, alpha pixels (its transparency kept).
std::vector<std::uint8_t> indexedToRgba(const Picture& picture);

/// The bytes of an uncompressed 8-bit bitmap as the export writes them: a 40-byte header, 256
/// colour entries, rows bottom-up padded to 4 bytes.
std::vector<std::uint8_t> encodeIndexedBitmap(std::uint32_t width, std::uint32_t height,
                                              std::span<const std::uint8_t> indices,
                                              std::span<const Rgb8> colours);

} // namespace pixva
