// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The records of the resource file and of the 8-bit bitmaps it is built from.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pixva {

inline constexpr std::size_t kDirectoryRows = 4000;
inline constexpr std::size_t kNameBytes = 10;
inline constexpr std::size_t kPaletteCount = 10;
inline constexpr std::size_t kPaletteBytes = 768;
inline constexpr std::uint32_t kDirectoryOffset = 22;
inline constexpr std::uint32_t kPaletteBankOffset = 64022;
inline constexpr std::uint32_t kHeadSize = 71702;
inline constexpr std::uint16_t kBitmapSignature = 19778; // "BM"
inline constexpr std::uint32_t kBitmapColourTableOffset = 54;
inline constexpr std::uint32_t kExportPixelOffset = 1078;
inline constexpr std::string_view kIdentification{"PixelVaultMaker220\0", 19};

using Name = std::array<std::uint8_t, kNameBytes>;
using Palette = std::array<std::uint8_t, kPaletteBytes>; // 256 x red, green, blue; 0..63 each
using PaletteBank = std::array<Palette, kPaletteCount>;

/// Text of a fixed name field: up to its first zero, at most 9 characters without one.
std::string nameText(const Name& name);
/// The same text as a view into the field, for callers that only copy it on.
std::string_view nameView(const Name& name);
/// `text` with every control byte (0 to 31) and DEL as "?", every other byte as it is: how a
/// name or file name from outside reaches a terminal, a printer, a log or a compiler.
std::string withoutControlBytes(std::string_view text);
/// withoutControlBytes(text) appended to `out`.
void appendWithoutControlBytes(std::string& out, std::string_view text);

/// A name field holding `text` (cut to 9 characters), zero-terminated, the rest zero.
Name makeName(std::string_view text);

struct ResourceHeader {
    static constexpr std::size_t kSize = 22;
    std::array<std::uint8_t, 19> identification{};
    std::uint8_t hiRes = 0;
    std::uint16_t imageCount = 0;

    std::array<std::uint8_t, kSize> encode() const;
    static ResourceHeader decode(const std::array<std::uint8_t, kSize>& bytes);
};

struct DirectoryEntry {
    static constexpr std::size_t kSize = 16;
    std::uint16_t recordNumber = 0;
    Name name{};
    std::uint32_t offset = 0;

    std::array<std::uint8_t, kSize> encode() const;
    static DirectoryEntry decode(const std::array<std::uint8_t, kSize>& bytes);
};

struct ImageHeader {
    static constexpr std::size_t kSize = 26;
    Name name{};
    std::uint16_t paletteNumber = 0;
    std::uint32_t pixelCount = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t centerX = 0;
    std::uint16_t centerY = 0;
    std::uint16_t rowPadding = 0;

    std::array<std::uint8_t, kSize> encode() const;
    static ImageHeader decode(const std::array<std::uint8_t, kSize>& bytes);
    /// Empties the name up to its zero and zeroes palette to centre Y; the row padding stays.
    void clear();
};

struct BmpHeader {
    static constexpr std::size_t kSize = 54;
    std::uint16_t bfType = 0;
    std::uint32_t bfSize = 0;
    std::uint16_t bfReserved1 = 0;
    std::uint16_t bfReserved2 = 0;
    std::uint32_t bfOffBits = 0;
    std::uint32_t biSize = 0;
    std::uint32_t biWidth = 0;  // compared unsigned; signed in the log
    std::uint32_t biHeight = 0; // negative (as a signed number) for rows stored top-down
    std::uint16_t biPlanes = 0;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::uint32_t biXPelsPerMeter = 0;
    std::uint32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;

    std::array<std::uint8_t, kSize> encode() const;
    static BmpHeader decode(const std::array<std::uint8_t, kSize>& bytes);

    /// The file header with the 12-byte information header: 16-bit width, height, planes and
    /// bit count, no further fields (they read as 0, uncompressed).
    static constexpr std::size_t kCoreSize = 26;
    static BmpHeader decodeCore(const std::array<std::uint8_t, kCoreSize>& bytes);
};

/// The information header sizes a reader understands: the 12-byte form (16-bit sizes, 3-byte
/// colour entries) and every form of at least 40 bytes, whose first 40 bytes agree.
inline constexpr std::uint32_t kCoreHeaderSize = 12;
inline constexpr std::uint32_t kInfoHeaderSize = 40;
inline constexpr std::uint32_t kUncompressed = 0;
inline constexpr std::uint32_t kRle8 = 1;

bool isKnownInfoHeaderSize(std::uint32_t biSize);
/// Rows stored first row at the top: biHeight negative as a signed number.
bool isTopDown(const BmpHeader& header);
/// The number of rows whatever their order.
std::uint32_t bitmapHeight(const BmpHeader& header);
/// The name a log line gives a compression (biCompression value).
std::string compressionName(std::uint32_t compression);

/// Row padding of an 8-bit bitmap: its rows are padded to a multiple of 4 bytes, whatever
/// bfSize says (trailing bytes that bfSize counts must not shift the rows).
std::uint16_t bitmapRowPadding(const BmpHeader& header);

/// 8-bit colour table entry (blue, green, red, reserved) to 6-bit red, green, blue and back.
inline std::uint8_t toSixBit(std::uint8_t v) {
    return static_cast<std::uint8_t>(v / 4);
}
inline std::uint8_t toEightBit(std::uint8_t v) {
    return static_cast<std::uint8_t>(v * 4);
}

} // namespace pixva
