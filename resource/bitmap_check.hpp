// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a bitmap is checked: the size limits, every fault a scan, a build or a palette copy finds
// in a bitmap file, and the German line each fault has in "pixva.log".

#include "resource/format.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace pixva {

/// The largest bitmap a build or a palette copy takes.
struct SizeLimits {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const SizeLimits&) const = default;
};

inline constexpr SizeLimits kLowResLimits{320, 200};
inline constexpr SizeLimits kHiResLimits{1024, 768};

/// The limits of the HiRes option byte: only 1 means HiRes.
constexpr SizeLimits sizeLimitsFor(std::uint8_t hiRes) {
    return hiRes == 1 ? kHiResLimits : kLowResLimits;
}

enum class BitmapFaultKind : std::uint8_t {
    // Faults of the header, as checkBitmap finds them.
    UnknownSignature,  // not "BM"
    UnknownInfoHeader, // value: biSize
    BitDepth,          // value: biBitCount
    Compression,       // value: biCompression
    TopDownRle,        // RLE8 runs stored top-down
    TooWide,           // value: biWidth as a signed number
    TooHigh,           // value: the number of rows
    // Faults of the file around an acceptable header.
    NotDosName,
    SameDosName,    // name: the spelling taken before
    ColourTableCut, // the file ends inside its colour table
    PixelsPastEnd,  // uncompressed rows past the end of the file
    RunsMalformed,
    RunsTruncated,
    PastLimit, // 4000 bitmaps were taken before it
    // A fault of a matching build.
    NoPaletteSlot, // the ten slots hold other palettes; the image gets palette 0
};

struct BitmapFault {
    BitmapFaultKind kind;
    std::int64_t value = 0;
    std::string name = {};
    bool operator==(const BitmapFault&) const = default;
};

/// Every fault of `header` against the acceptance rule: "BM", a known information header,
/// 8 bits per pixel, uncompressed or RLE8 (bottom-up, as that format is defined), within
/// `limits`. An unknown signature or information header is the only fault given, as the other
/// fields cannot be told apart from whatever follows such a header. Empty: acceptable.
std::vector<BitmapFault> checkBitmap(const BmpHeader& header, SizeLimits limits);

inline bool isAcceptableBitmap(const BmpHeader& header, SizeLimits limits) {
    return checkBitmap(header, limits).empty();
}

/// The fault's log line: CP437, without its line end.
std::string faultText(const BitmapFault& fault);

} // namespace pixva
