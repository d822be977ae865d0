// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/bitmap_pixels.hpp"

#include <algorithm>

namespace pixva {

namespace {
// Measures uncompressed rows by arithmetic on the header, but proves RLE8 pixels by decoding them,
// since their length does not follow from the picture's size. Runs come as byte pairs: a zero
// count is the escape, and the second byte is then one of the three codes below or, from 3 up, the
// length of an absolute run.
constexpr int kEscape = 0;
constexpr int kEndOfLine = 0;
constexpr int kEndOfBitmap = 1;
constexpr int kDelta = 2;
} // namespace

std::uint64_t bitmapRowStride(const BmpHeader& header) {
    return static_cast<std::uint64_t>(header.biWidth) + bitmapRowPadding(header);
}

std::uint64_t bitmapBytesNeeded(const BmpHeader& header) {
    const std::uint32_t height = bitmapHeight(header);
    if (header.biWidth == 0 || height == 0)
        return BmpHeader::kSize;
    const std::uint64_t stride = bitmapRowStride(header);
    // The last row counts without its padding, so a file that stops at its final pixel is long
    // enough. With bfOffBits 1078, width 5, padding 3 and height 4 this gives 1078 + 3 * 8 + 5 =
    // 1107.
    const std::uint64_t lastRowEnd = header.bfOffBits + (height - 1ull) * stride + header.biWidth;
    return std::max<std::uint64_t>(BmpHeader::kSize, lastRowEnd);
}

BitmapFaultKind pixelFaultKind(PixelFault fault) {
    switch (fault) {
    case PixelFault::RunsMalformed:
        return BitmapFaultKind::RunsMalformed;
    case PixelFault::RunsTruncated:
        return BitmapFaultKind::RunsTruncated;
    // None has no fault kind of its own and would come out as PixelsPastEnd, so callers rule it
    // out first.
    case PixelFault::TooShort:
    case PixelFault::None:
        break;
    }
    return BitmapFaultKind::PixelsPastEnd;
}

PixelFault decodeRle8(FileStream& bitmap, const BmpHeader& header,
                      std::vector<std::uint8_t>& pixels) {
    const std::uint64_t width = header.biWidth;
    const std::uint64_t height = bitmapHeight(header);
    // Some writers encode each row with its padding; those pixels are dropped.
    const std::uint64_t rowEnd = bitmapRowStride(header);
    pixels.assign(static_cast<std::size_t>(width * height), 0);
    if (!bitmap.seek(header.bfOffBits))
        return PixelFault::RunsTruncated;
    // The runs fill file rows from the bottom row of the picture up.
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    // Needs y < height, or the row index would wrap; each run checks that before its first pixel.
    // With width 5 and height 4, column 2 of file row 0 lands at index 3 * 5 + 2 = 17.
    const auto put = [&](std::uint64_t column, std::uint8_t value) {
        if (column < width)
            pixels[static_cast<std::size_t>((height - 1 - y) * width + column)] = value;
    };
    for (;;) {
        const int count = bitmap.readByte();
        const int value = bitmap.readByte();
        if (count < 0 || value < 0)
            // Every row ended by its end-of-line code is a whole picture without the final code.
            return y == height && x == 0 ? PixelFault::None : PixelFault::RunsTruncated;
        if (count != kEscape) {
            // The limit is the padded row: with width 5 and padding 3 a run may fill up to 8
            // columns, but it never continues into the next row.
            if (y >= height || x + static_cast<unsigned>(count) > rowEnd)
                return PixelFault::RunsMalformed;
            for (int i = 0; i < count; ++i)
                put(x++, static_cast<std::uint8_t>(value));
        } else if (value == kEndOfLine) {
            if (y >= height)
                return PixelFault::RunsMalformed;
            ++y;
            x = 0;
        } else if (value == kEndOfBitmap) {
            return PixelFault::None;
        } else if (value == kDelta) {
            const int right = bitmap.readByte();
            const int up = bitmap.readByte();
            if (right < 0 || up < 0)
                return PixelFault::RunsTruncated;
            x += static_cast<unsigned>(right);
            y += static_cast<unsigned>(up);
            // y may equal height only with x at 0, the same state the last row's end-of-line code
            // leaves.
            if (x > rowEnd || y > height || (y == height && x > 0))
                return PixelFault::RunsMalformed;
        } else {
            // Absolute run of `value` pixels, padded to an even number of bytes.
            const auto length = static_cast<unsigned>(value);
            if (y >= height || x + length > rowEnd)
                return PixelFault::RunsMalformed;
            for (unsigned i = 0; i < length; ++i) {
                const int pixel = bitmap.readByte();
                if (pixel < 0)
                    return PixelFault::RunsTruncated;
                put(x++, static_cast<std::uint8_t>(pixel));
            }
            // The pad byte must be present too: 3 pixels take 4 bytes.
            if (length % 2 == 1 && bitmap.readByte() < 0)
                return PixelFault::RunsTruncated;
        }
    }
}

PixelFault checkBitmapPixels(FileStream& bitmap, const BmpHeader& header, std::uint64_t fileSize) {
    // The decoded pixels are dropped; only the result counts, and `fileSize` plays no part here.
    if (header.biCompression == kRle8) {
        std::vector<std::uint8_t> pixels;
        return decodeRle8(bitmap, header, pixels);
    }
    return fileSize < bitmapBytesNeeded(header) ? PixelFault::TooShort : PixelFault::None;
}

} // namespace pixva
