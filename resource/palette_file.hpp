// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Palette files of other programs: GIMP palettes (.gpl), JASC palettes (.pal) and a PNG of
// 256 x 1 pixels whose pixel i shows colour i. Their colours are 8-bit; the bank's are 6-bit.

#include "resource/decoded.hpp"
#include "resource/format.hpp"
#include "resource/indexed_png.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pixva {

enum class PaletteFileFormat { Gimp, Jasc, Png };

/// The format a file name asks for by its extension (any letter case); nothing for others.
std::optional<PaletteFileFormat> paletteFormatOf(std::string_view fileName);

/// The file's bytes for 256 colours. `title` names the palette inside a GIMP file; characters
/// other than printable ASCII become "_".
std::vector<std::uint8_t> encodePaletteFile(PaletteFileFormat format,
                                            std::span<const Rgb8, 256> colours,
                                            std::string_view title = "PixelVaultMaker");

/// The colours of a palette file of any of the three formats, known by its content: 1 to 256
/// colours. No colours, and the reason, for anything else.
Decoded<std::vector<Rgb8>> decodePaletteFile(std::span<const std::uint8_t> bytes);

/// Bank values widened as the display does (63 becomes 255) and back (divided by 4); colours
/// a file did not hold are black.
std::array<Rgb8, 256> widenPalette(const Palette& sixBit);
Palette narrowPalette(std::span<const Rgb8> eightBit);

} // namespace pixva
