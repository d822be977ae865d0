// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/bitmap_fixture.hpp"

#include "resource/byte_codec.hpp"

#include <fstream>
#include <stdexcept>

namespace pixva::test {

namespace {
constexpr std::uint32_t kFileHeaderSize = 14;

std::uint32_t paddingOf(const BitmapRecipe& recipe) {
    return recipe.rowPadding ? *recipe.rowPadding : (4 - recipe.width % 4) % 4;
}

std::uint32_t rowCount(const BitmapRecipe& recipe) {
    return recipe.height < 0 ? 0u : static_cast<std::uint32_t>(recipe.height);
}

std::uint32_t pixelStart(const BitmapRecipe& recipe) {
    return kFileHeaderSize + recipe.biSize + 4 * recipe.colourTableEntries;
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot write " + path);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}
} // namespace

std::vector<std::uint8_t> bitmapPixels(const BitmapRecipe& recipe) {
    if (!recipe.pixels.empty())
        return recipe.pixels;
    const std::uint32_t rows = rowCount(recipe);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(recipe.width) * rows);
    for (std::size_t y = 0; y < rows; ++y)
        for (std::size_t x = 0; x < recipe.width; ++x)
            pixels[y * recipe.width + x] = static_cast<std::uint8_t>(x + 16 * y + recipe.seed);
    return pixels;
}

Rgb bitmapColour(const BitmapRecipe& recipe, std::size_t index) {
    if (!recipe.palette.empty())
        return index < recipe.palette.size() ? recipe.palette[index] : Rgb{};
    const auto grey = static_cast<std::uint8_t>(index);
    return Rgb{grey, static_cast<std::uint8_t>(grey ^ recipe.seed),
               static_cast<std::uint8_t>(255 - grey)};
}

BitmapRecipe patternBitmap(std::uint32_t width, std::int32_t height, std::uint8_t seed) {
    return {.width = width, .height = height, .seed = seed};
}

BmpHeader bitmapHeader(const BitmapRecipe& recipe) {
    BmpHeader h;
    h.bfType = recipe.bfType;
    const std::uint64_t exact =
        pixelStart(recipe) + static_cast<std::uint64_t>(recipe.width + paddingOf(recipe)) *
                                 (recipe.rowsWritten ? *recipe.rowsWritten : rowCount(recipe));
    h.bfSize = recipe.bfSize ? *recipe.bfSize : static_cast<std::uint32_t>(exact);
    h.bfOffBits = recipe.bfOffBits ? *recipe.bfOffBits : pixelStart(recipe);
    h.biSize = recipe.biSize;
    h.biWidth = recipe.width;
    h.biHeight = static_cast<std::uint32_t>(recipe.height);
    h.biPlanes = 1;
    h.biBitCount = recipe.biBitCount;
    h.biSizeImage =
        static_cast<std::uint32_t>((recipe.width + paddingOf(recipe)) * rowCount(recipe));
    h.biXPelsPerMeter = 2835;
    h.biYPelsPerMeter = 2835;
    h.biClrUsed = recipe.biClrUsed;
    return h;
}

std::vector<std::uint8_t> bitmapBytes(const BitmapRecipe& recipe) {
    const auto head = bitmapHeader(recipe).encode();
    // Header fields past the 40 bytes that are read stay zero. Sized up front: GCC 12 warns
    // falsely on inserts behind a copied std::array.
    std::size_t at = head.size() + (recipe.biSize > 40 ? recipe.biSize - 40 : 0);
    std::vector<std::uint8_t> out(at + 4 * recipe.colourTableEntries, 0);
    std::copy(head.begin(), head.end(), out.begin());
    for (std::size_t i = 0; i < recipe.colourTableEntries; ++i, at += 4) {
        const Rgb c = bitmapColour(recipe, i);
        out[at] = c.blue;
        out[at + 1] = c.green;
        out[at + 2] = c.red;
    }
    const std::vector<std::uint8_t> pixels = bitmapPixels(recipe);
    const std::uint32_t rows = rowCount(recipe);
    const std::uint32_t written = recipe.rowsWritten ? *recipe.rowsWritten : rows;
    const std::uint32_t padding = paddingOf(recipe);
    // Bottom row first.
    for (std::uint32_t k = 0; k < written && k < rows; ++k) {
        const std::size_t y = rows - 1 - k;
        const auto first = pixels.begin() + static_cast<std::ptrdiff_t>(y * recipe.width);
        out.insert(out.end(), first, first + recipe.width);
        out.insert(out.end(), padding, recipe.paddingByte);
    }
    return out;
}

void writeBitmap(const std::string& path, const BitmapRecipe& recipe) {
    writeBytes(path, bitmapBytes(recipe));
}

Palette sixBitPalette(const BitmapRecipe& recipe) {
    Palette p{};
    const std::uint32_t start = kFileHeaderSize + recipe.biSize;
    const BmpHeader h = bitmapHeader(recipe);
    std::uint32_t entries = h.bfOffBits > start ? (h.bfOffBits - start) / 4 : 0;
    if (entries > recipe.colourTableEntries) // the table the file really holds
        entries = recipe.colourTableEntries;
    for (std::size_t i = 0; i < entries && i < 256; ++i) {
        const Rgb c = bitmapColour(recipe, i);
        p[3 * i] = toSixBit(c.red);
        p[3 * i + 1] = toSixBit(c.green);
        p[3 * i + 2] = toSixBit(c.blue);
    }
    return p;
}

void writeTextFile(const std::string& path, const std::string& text) {
    writeBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

} // namespace pixva::test
