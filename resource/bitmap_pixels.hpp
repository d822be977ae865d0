// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where an acceptable bitmap's pixels lie and whether the file really holds them: rows of
// width + padding bytes, or RLE8 runs decoded into the picture.

#include "platform/files/file_stream.hpp"
#include "resource/bitmap_check.hpp"
#include "resource/format.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace pixva {

/// The distance of two pixel rows of an uncompressed bitmap: the width plus the row padding.
std::uint64_t bitmapRowStride(const BmpHeader& header);

/// The file size an uncompressed bitmap needs to supply every pixel row a build takes from it
/// (rows at bfOffBits with the stride of width + row padding); at least a header.
std::uint64_t bitmapBytesNeeded(const BmpHeader& header);

enum class PixelFault {
    None,
    TooShort,      // uncompressed rows past the end of the file
    RunsMalformed, // a run past its row or the picture, a delta out of the picture
    RunsTruncated, // the data end before the end-of-bitmap code
};

/// The bitmap fault of a pixel fault other than None.
BitmapFaultKind pixelFaultKind(PixelFault fault);

/// Decodes the RLE8 runs at bfOffBits into width x height pixels, top row first. Pixels that
/// end-of-line, end-of-bitmap and delta codes skip are 0.
PixelFault decodeRle8(FileStream& bitmap, const BmpHeader& header,
                      std::vector<std::uint8_t>& pixels);

/// Whether the open bitmap of an acceptable header, `fileSize` bytes long, supplies all its
/// pixels. Only RLE8 runs are read, to be decoded.
PixelFault checkBitmapPixels(FileStream& bitmap, const BmpHeader& header, std::uint64_t fileSize);

} // namespace pixva
