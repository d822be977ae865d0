// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/colour_table.hpp"

#include <algorithm>
#include <array>

namespace pixva {

namespace {
// Decodes a bitmap's header and works out from it where the colour table lies, how wide its
// entries are and how many fit before bfOffBits. readBitmapHeader passes what it read to
// decodeBitmapHeader, and both forms of readBitmapColourTable end in decodeColourEntries, which
// fills the palette. Nothing is kept between calls: the header given to each function decides the
// layout.
constexpr std::uint64_t kFileHeaderSize = 14;
constexpr std::size_t kEntryBytes = 4;     // blue, green, red, reserved
constexpr std::size_t kCoreEntryBytes = 3; // blue, green, red
constexpr std::size_t kMaxEntries = 256;
constexpr std::size_t kInfoHeaderSizeAt = 14;
} // namespace

std::optional<BmpHeader> decodeBitmapHeader(std::span<const std::uint8_t> fileStart) {
    // The short header is tried first, because a file that holds one may end before kSize bytes.
    // The size check also covers the read of biSize at bytes 14 to 17, lowest byte first.
    if (fileStart.size() >= BmpHeader::kCoreSize) {
        const std::uint32_t biSize =
            static_cast<std::uint32_t>(fileStart[kInfoHeaderSizeAt]) |
            static_cast<std::uint32_t>(fileStart[kInfoHeaderSizeAt + 1]) << 8 |
            static_cast<std::uint32_t>(fileStart[kInfoHeaderSizeAt + 2]) << 16 |
            static_cast<std::uint32_t>(fileStart[kInfoHeaderSizeAt + 3]) << 24;
        if (biSize == kCoreHeaderSize) {
            std::array<std::uint8_t, BmpHeader::kCoreSize> core{};
            std::copy_n(fileStart.begin(), core.size(), core.begin());
            return BmpHeader::decodeCore(core);
        }
    }
    if (fileStart.size() < BmpHeader::kSize)
        return std::nullopt;
    std::array<std::uint8_t, BmpHeader::kSize> bytes{};
    std::copy_n(fileStart.begin(), bytes.size(), bytes.begin());
    return BmpHeader::decode(bytes);
}

std::optional<BmpHeader> readBitmapHeader(FileStream& bitmap) {
    std::array<std::uint8_t, BmpHeader::kSize> bytes{};
    const std::size_t got = bitmap.readSome(bytes);
    // Only the bytes that arrived are passed on, so a short file is judged by its true length and
    // not by the zeros behind it.
    return decodeBitmapHeader(std::span<const std::uint8_t>(bytes.data(), got));
}

std::size_t colourEntryBytes(const BmpHeader& header) {
    return header.biSize == kCoreHeaderSize ? kCoreEntryBytes : kEntryBytes;
}

std::uint64_t colourTableOffset(const BmpHeader& header) {
    return kFileHeaderSize + static_cast<std::uint64_t>(header.biSize);
}

std::size_t colourTableEntries(const BmpHeader& header) {
    const std::uint64_t start = colourTableOffset(header);
    // The subtraction below is unsigned: without this check a bfOffBits before the table's start
    // would wrap to a huge room and give 256 entries.
    if (header.bfOffBits <= start)
        return 0;
    // The division drops a partial entry. With biSize 40 the table starts at 54, so bfOffBits 1078
    // leaves 1024 bytes, which make 256 entries of 4.
    const std::uint64_t room = (header.bfOffBits - start) / colourEntryBytes(header);
    return static_cast<std::size_t>(std::min<std::uint64_t>(room, kMaxEntries));
}

namespace {
/// Puts the whole entries of `table` into `palette` in the 6-bit range; true when `table` holds
/// all `wanted` bytes. Entries it does not hold stay black.
bool decodeColourEntries(std::span<const std::uint8_t> table, std::size_t wanted,
                         std::size_t entryBytes, Palette& palette) {
    // After a short read the whole entries still count: 10 bytes of 4-byte entries give 2 colours,
    // and the result is false.
    const std::size_t complete = table.size() / entryBytes;
    for (std::size_t i = 0; i < complete; ++i) {
        const std::uint8_t* e = &table[i * entryBytes];
        palette[3 * i + 0] = toSixBit(e[2]);
        palette[3 * i + 1] = toSixBit(e[1]);
        palette[3 * i + 2] = toSixBit(e[0]);
    }
    return table.size() == wanted;
}
} // namespace

bool readBitmapColourTable(FileStream& bitmap, const BmpHeader& header, Palette& palette) {
    return readBitmapColourTable(bitmap, header, palette, {});
}

bool readBitmapColourTable(FileStream& bitmap, const BmpHeader& header, Palette& palette,
                           std::span<const std::uint8_t> fileStart) {
    // Cleared before the early return, so a bitmap without a table gives an all-black palette and
    // true.
    palette.fill(0);
    const std::size_t entries = colourTableEntries(header);
    if (entries == 0)
        return true;
    const std::uint64_t offset = colourTableOffset(header);
    const std::size_t entryBytes = colourEntryBytes(header);
    const std::size_t wanted = entries * entryBytes;
    // The bytes at hand serve only if they hold the whole table; otherwise all of it is read from
    // the stream, as with an empty fileStart.
    if (offset + wanted <= fileStart.size())
        return decodeColourEntries(fileStart.subspan(static_cast<std::size_t>(offset), wanted),
                                   wanted, entryBytes, palette);
    // A table beyond the bytes at hand, or a file that ends inside it.
    std::array<std::uint8_t, kMaxEntries * kEntryBytes> table{};
    const std::size_t got = bitmap.readSomeAt(offset, std::span(table.data(), wanted));
    return decodeColourEntries(std::span(table.data(), got), wanted, entryBytes, palette);
}

} // namespace pixva
