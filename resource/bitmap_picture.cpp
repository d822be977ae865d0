// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/bitmap_picture.hpp"

#include "resource/bitmap_check.hpp"
#include "resource/bitmap_pixels.hpp"
#include "resource/colour_table.hpp"

namespace pixva {

// Judges the bitmap's size and form from the header alone, then reads the colour table, then the
// pixels. The checks come first because the buffers below are sized from header fields. Each
// failure returns nothing and leaves a reason in `error`, so a partly filled picture is not handed
// out.
std::optional<Picture> readEightBitPicture(FileStream& bitmap, const BmpHeader& header,
                                           std::string& error) {
    if (pictureTooLarge(header.biWidth, bitmapHeight(header), error))
        return std::nullopt;
    if (!isAcceptableBitmap(header, kHiResLimits)) {
        error = "an 8-bit bitmap of a form build does not take";
        return std::nullopt;
    }
    Picture picture;
    picture.indexed = true;
    picture.width = header.biWidth;
    picture.height = bitmapHeight(header);

    // The colour table at its full 8 bits (blue, green, red[, reserved]); the entries it does
    // not hold are black.
    const std::size_t entries = colourTableEntries(header);
    const std::size_t entryBytes = colourEntryBytes(header);
    std::vector<std::uint8_t> table(entries * entryBytes);
    if (!bitmap.readAt(colourTableOffset(header), table)) {
        error = "shorter than its colour table";
        return std::nullopt;
    }
    picture.palette.assign(256, Rgb8{});
    // The file stores blue first and Rgb8 is filled red first, so the bytes are taken in reverse.
    // With 4-byte entries, entry 2 comes from bytes 10, 9 and 8.
    for (std::size_t i = 0; i < entries; ++i)
        picture.palette[i] = {table[i * entryBytes + 2], table[i * entryBytes + 1],
                              table[i * entryBytes]};
    picture.paletteAlpha.assign(256, 255);

    const std::size_t pixels = static_cast<std::size_t>(picture.width) * picture.height;
    // decodeRle8 sizes the indices itself and puts the top row first, so this branch needs no row
    // flip.
    if (header.biCompression == kRle8) {
        if (decodeRle8(bitmap, header, picture.indices) != PixelFault::None ||
            picture.indices.size() != pixels) {
            error = "damaged RLE8 runs";
            return std::nullopt;
        }
        return picture;
    }
    picture.indices.assign(pixels, 0);
    const std::uint64_t stride = bitmapRowStride(header);
    for (std::uint32_t k = 0; k < picture.height; ++k) {
        // File row k is picture row k when stored top-down, else counted from the bottom.
        const std::uint32_t y = isTopDown(header) ? k : picture.height - 1 - k;
        const auto row = std::span(picture.indices)
                             .subspan(static_cast<std::size_t>(y) * picture.width, picture.width);
        // Only the width is read; the stride steps over the padding. With width 5 and 3 padding
        // bytes, file row 2 starts 16 bytes after bfOffBits.
        if (!bitmap.readAt(header.bfOffBits + k * stride, row)) {
            error = "shorter than its pixels";
            return std::nullopt;
        }
    }
    return picture;
}

} // namespace pixva
