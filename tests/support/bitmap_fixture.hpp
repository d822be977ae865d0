// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Bitmap files written for tests: classic 8-bit bitmaps and every way of bending one (other
// header sizes, short colour tables, odd padding, wrong file sizes, other bit depths).

#include "resource/format.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pixva::test {

/// An 8-bit colour as a bitmap's colour table holds it (0..255 each).
struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

struct BitmapRecipe {
    std::uint32_t width = 1;
    /// Stored as biHeight; a negative value writes the rows top-down.
    std::int32_t height = 1;
    /// width x height indices, top row first; empty: pixel (x, y) = x + 16 y + seed.
    std::vector<std::uint8_t> pixels{};
    std::uint8_t seed = 0;
    /// Colour table entries in order; missing entries are black. Empty: a grey ramp with a tint
    /// from `seed`, so two seeds give two different palettes.
    std::vector<Rgb> palette{};
    /// Bytes after each row; the usual padding to a multiple of 4 when not set.
    std::optional<std::uint32_t> rowPadding{};
    std::uint8_t paddingByte = 0;
    /// Written instead of the exact file size.
    std::optional<std::uint32_t> bfSize{};
    /// Written instead of the real start of the pixel rows (the rows still follow the table).
    std::optional<std::uint32_t> bfOffBits{};
    std::uint16_t bfType = kBitmapSignature;
    std::uint16_t biBitCount = 8;
    /// The information header's size; bytes beyond the 40 read ones are written as zero. 12
    /// writes the 12-byte form with 16-bit sizes and 3-byte colour entries.
    std::uint32_t biSize = 40;
    std::uint32_t biCompression = 0;
    /// Written after the colour table instead of the pixel rows (compressed data).
    std::optional<std::vector<std::uint8_t>> pixelData{};
    /// Entries of the colour table in the file (4 bytes each).
    std::uint32_t colourTableEntries = 256;
    std::uint32_t biClrUsed = 0;
    /// Pixel rows written; all of them when not set (fewer make a short file).
    std::optional<std::uint32_t> rowsWritten{};
};

/// A width x height bitmap of the default pattern and palette for `seed`.
BitmapRecipe patternBitmap(std::uint32_t width, std::int32_t height, std::uint8_t seed = 0);

/// The file's bytes.
std::vector<std::uint8_t> bitmapBytes(const BitmapRecipe& recipe);
void writeBitmap(const std::string& path, const BitmapRecipe& recipe);

/// The header as the file states it.
BmpHeader bitmapHeader(const BitmapRecipe& recipe);
/// The pixels of the recipe, top row first (the pattern when `pixels` is empty).
std::vector<std::uint8_t> bitmapPixels(const BitmapRecipe& recipe);
/// The colour table entry `index` as the recipe writes it.
Rgb bitmapColour(const BitmapRecipe& recipe, std::size_t index);
/// The palette a reader takes from the recipe's colour table: 6-bit red, green, blue, entries
/// beyond the table 0.
Palette sixBitPalette(const BitmapRecipe& recipe);

/// The pixels (top row first) as RLE8 runs: encoded runs for repeats, absolute runs for the
/// rest, an end-of-line code after each row and the end-of-bitmap code.
std::vector<std::uint8_t> rle8Runs(std::uint32_t width, std::uint32_t height,
                                   const std::vector<std::uint8_t>& pixels);

/// Any file content, for the names of bitmaps that are not bitmaps.
void writeTextFile(const std::string& path, const std::string& text);

/// An RGBA PNG of width x height pixels (red, green, blue, alpha, top row first), written
/// through libpng's simple interface; a failure fails the test.
void writeRgbaPng(const std::string& path, std::uint32_t width, std::uint32_t height,
                  const std::vector<std::uint8_t>& rgba);

} // namespace pixva::test
