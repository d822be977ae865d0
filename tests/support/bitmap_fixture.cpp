// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/bitmap_fixture.hpp"

#include "resource/byte_codec.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <fstream>
#include <span>
#include <stdexcept>

namespace pixva::test {

namespace {
// Turns a BitmapRecipe into the bytes of a bitmap file and into the answers a test compares a
// reader with. bitmapHeader and bitmapBytes draw on the same small size helpers, so header and
// body agree unless the recipe overrides a field. bitmapPixels and bitmapColour supply the pixel
// and table values to both the writer and the tests, and sixBitPalette derives the palette a
// reader should end up with. rle8Runs works apart from the recipe: its result can be put into
// pixelData together with a matching biCompression. Failed file writes throw, while a failed PNG
// write is a test assertion.
constexpr std::uint32_t kFileHeaderSize = 14;

// The outer modulo turns a full 4 into 0: width 5 gives (4 - 1) % 4 = 3, width 8 gives 4 % 4 = 0.
// A set rowPadding wins even when it is 0.
std::uint32_t paddingOf(const BitmapRecipe& recipe) {
    return recipe.rowPadding ? *recipe.rowPadding : (4 - recipe.width % 4) % 4;
}

// The negation happens in unsigned arithmetic, so even the lowest int32 value has a defined
// result, which a plain minus would not give. A height of -3 yields 3 rows.
std::uint32_t rowCount(const BitmapRecipe& recipe) {
    return recipe.height < 0 ? 0u - static_cast<std::uint32_t>(recipe.height)
                             : static_cast<std::uint32_t>(recipe.height);
}

std::uint32_t entryBytes(const BitmapRecipe& recipe) {
    return recipe.biSize == kCoreHeaderSize ? 3 : 4;
}

// With the default 40-byte header and 256 entries this is 14 + 40 + 4 * 256 = 1078; the 12-byte
// form gives 14 + 12 + 3 * 256 = 794.
std::uint32_t pixelStart(const BitmapRecipe& recipe) {
    return kFileHeaderSize + recipe.biSize + entryBytes(recipe) * recipe.colourTableEntries;
}

std::uint64_t pixelDataSize(const BitmapRecipe& recipe) {
    if (recipe.pixelData)
        return recipe.pixelData->size();
    return static_cast<std::uint64_t>(recipe.width + paddingOf(recipe)) *
           (recipe.rowsWritten ? *recipe.rowsWritten : rowCount(recipe));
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

// Given pixels are returned unchecked, so they must hold width * rows values. The generated
// pattern wraps at 256: with seed 5, pixel (3, 2) is 3 + 32 + 5 = 40, and pixel (0, 16) is 5
// again.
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

// In the default ramp, entry 10 with seed 3 is red 10, green 10 ^ 3 = 9, blue 245. The seed
// changes green alone, and the three channels differ enough to reveal swapped ones.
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
    const std::uint64_t exact = pixelStart(recipe) + pixelDataSize(recipe);
    h.bfSize = recipe.bfSize ? *recipe.bfSize : static_cast<std::uint32_t>(exact);
    h.bfOffBits = recipe.bfOffBits ? *recipe.bfOffBits : pixelStart(recipe);
    h.biSize = recipe.biSize;
    h.biWidth = recipe.width;
    h.biHeight = static_cast<std::uint32_t>(recipe.height);
    h.biPlanes = 1;
    h.biBitCount = recipe.biBitCount;
    h.biCompression = recipe.biCompression;
    // Unlike bfSize, this uses the declared row count and ignores rowsWritten, so a shortened file
    // still announces its full pixel data.
    h.biSizeImage =
        recipe.pixelData
            ? static_cast<std::uint32_t>(recipe.pixelData->size())
            : static_cast<std::uint32_t>((recipe.width + paddingOf(recipe)) * rowCount(recipe));
    h.biXPelsPerMeter = 2835;
    h.biYPelsPerMeter = 2835;
    h.biClrUsed = recipe.biClrUsed;
    return h;
}

std::vector<std::uint8_t> bitmapBytes(const BitmapRecipe& recipe) {
    const BmpHeader header = bitmapHeader(recipe);
    const auto head = header.encode();
    const bool core = recipe.biSize == kCoreHeaderSize;
    // Header fields past the 40 bytes that are read stay zero. Sized up front: GCC 12 warns
    // falsely on inserts behind a copied std::array.
    std::size_t at = core ? kFileHeaderSize + kCoreHeaderSize
                          : head.size() + (recipe.biSize > 40 ? recipe.biSize - 40 : 0);
    std::vector<std::uint8_t> out(at + entryBytes(recipe) * recipe.colourTableEntries, 0);
    // The 12-byte form shares just the file header and the size field with the long one, 18 bytes
    // in all. The 16-bit width, height, planes and bit count then fill the 8 bytes left before the
    // table at 26.
    std::copy_n(head.begin(), core ? kFileHeaderSize + 4 : head.size(), out.begin());
    if (core) {
        ByteWriter w{std::span<std::uint8_t>(out).subspan(kFileHeaderSize + 4, 8)};
        w.u16(static_cast<std::uint16_t>(header.biWidth));
        w.u16(static_cast<std::uint16_t>(header.biHeight));
        w.u16(header.biPlanes);
        w.u16(header.biBitCount);
    }
    for (std::size_t i = 0; i < recipe.colourTableEntries; ++i, at += entryBytes(recipe)) {
        const Rgb c = bitmapColour(recipe, i);
        // The file stores blue first. In the 4-byte form the fourth byte keeps the zero the buffer
        // was filled with.
        out[at] = c.blue;
        out[at + 1] = c.green;
        out[at + 2] = c.red;
    }
    if (recipe.pixelData) {
        out.insert(out.end(), recipe.pixelData->begin(), recipe.pixelData->end());
        return out;
    }
    const std::vector<std::uint8_t> pixels = bitmapPixels(recipe);
    const std::uint32_t rows = rowCount(recipe);
    const std::uint32_t written = recipe.rowsWritten ? *recipe.rowsWritten : rows;
    const std::uint32_t padding = paddingOf(recipe);
    // Bottom row first, unless stored top-down.
    for (std::uint32_t k = 0; k < written && k < rows; ++k) {
        // For 3 rows stored bottom-up, k = 0, 1, 2 picks y = 2, 1, 0. With rowsWritten = 1 the
        // file therefore holds the bottom row alone.
        const std::size_t y = recipe.height < 0 ? k : rows - 1 - k;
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
    // An overridden bfOffBits can cut the table short: with a 40-byte header the table starts at
    // 54, so an offset of 94 leaves (94 - 54) / 4 = 10 entries. An offset at or before the table's
    // start leaves none, which also keeps the unsigned subtraction from wrapping.
    std::uint32_t entries = h.bfOffBits > start ? (h.bfOffBits - start) / entryBytes(recipe) : 0;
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

// Rows are taken from the last to the first, as a bottom-up bitmap needs. A row 7 7 7 1 2 becomes
// 3 7, 1 1, 1 2, then 0 0 for the end of the line.
std::vector<std::uint8_t> rle8Runs(std::uint32_t width, std::uint32_t height,
                                   const std::vector<std::uint8_t>& pixels) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t k = 0; k < height; ++k) {
        const std::uint8_t* row = pixels.data() + static_cast<std::size_t>(height - 1 - k) * width;
        std::uint32_t x = 0;
        while (x < width) {
            std::uint32_t same = 1;
            // The count has to fit one byte, so a repeat longer than 255 is split into several
            // runs.
            while (x + same < width && same < 255 && row[x + same] == row[x])
                ++same;
            if (same >= 2) {
                out.push_back(static_cast<std::uint8_t>(same));
                out.push_back(row[x]);
                x += same;
                continue;
            }
            // Literal bytes up to the next repeat; an absolute run needs at least 3.
            std::uint32_t literal = 1;
            // The literal stops just before a pair of equal bytes, leaving them to the next
            // encoded run. For 1 2 3 4 4 it takes three bytes, giving 0 3 1 2 3 0 and then 2 4.
            while (x + literal < width && literal < 255 &&
                   !(x + literal + 1 < width && row[x + literal] == row[x + literal + 1]))
                ++literal;
            // After a zero byte, the values 0, 1 and 2 are codes for end of line, end of bitmap
            // and a position jump, so one or two literals must go out as runs of length 1.
            if (literal < 3) {
                for (std::uint32_t i = 0; i < literal; ++i) {
                    out.push_back(1);
                    out.push_back(row[x + i]);
                }
            } else {
                out.push_back(0);
                out.push_back(static_cast<std::uint8_t>(literal));
                out.insert(out.end(), row + x, row + x + literal);
                // Absolute runs are padded to an even number of bytes; the count leaves the
                // padding out.
                if (literal % 2 == 1)
                    out.push_back(0);
            }
            x += literal;
        }
        out.push_back(0);
        out.push_back(0);
    }
    out.push_back(0);
    out.push_back(1);
    return out;
}

void writeTextFile(const std::string& path, const std::string& text) {
    writeBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

void writeRgbaPng(const std::string& path, std::uint32_t width, std::uint32_t height,
                  const std::vector<std::uint8_t>& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    // A failed assertion returns from this function but does not stop the caller, which carries on
    // without a usable file.
    ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr), 0) << path;
}

} // namespace pixva::test
