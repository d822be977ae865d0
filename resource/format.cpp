// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/format.hpp"

#include "resource/byte_codec.hpp"

#include <algorithm>

namespace pixva {

namespace {
// Field widths in file order; each must add up to the record's size.
constexpr std::size_t kResourceHeaderFields = 19 + 1 + 2;
constexpr std::size_t kDirectoryEntryFields = 2 + kNameBytes + 4;
constexpr std::size_t kImageHeaderFields = kNameBytes + 2 + 4 + 2 * 5;
constexpr std::size_t kBmpHeaderFields = 2 + 4 + 2 + 2 + 4 + 4 + 4 + 4 + 2 + 2 + 4 * 6;
static_assert(kResourceHeaderFields == ResourceHeader::kSize);
static_assert(kDirectoryEntryFields == DirectoryEntry::kSize);
static_assert(kImageHeaderFields == ImageHeader::kSize);
constexpr std::size_t kBmpCoreHeaderFields = 2 + 4 + 2 + 2 + 4 + 4 + 2 + 2 + 2 + 2;
static_assert(kBmpHeaderFields == BmpHeader::kSize);
static_assert(kBmpCoreHeaderFields == BmpHeader::kCoreSize);
static_assert(kDirectoryOffset + kDirectoryRows * DirectoryEntry::kSize == kPaletteBankOffset);
static_assert(kPaletteBankOffset + kPaletteCount * kPaletteBytes == kHeadSize);
static_assert(kBitmapColourTableOffset + 256 * 4 == kExportPixelOffset);
} // namespace

std::string nameText(const Name& name) {
    return std::string(nameView(name));
}

std::string_view nameView(const Name& name) {
    std::size_t length = 0;
    while (length + 1 < name.size() && name[length] != 0)
        ++length;
    return {reinterpret_cast<const char*>(name.data()), length};
}

std::string withoutControlBytes(std::string_view text) {
    std::string out;
    appendWithoutControlBytes(out, text);
    return out;
}

void appendWithoutControlBytes(std::string& out, std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(byte < 0x20 || byte == 0x7F ? '?' : c);
    }
}

Name makeName(std::string_view text) {
    Name name{};
    const std::size_t n = std::min(text.size(), kNameBytes - 1);
    for (std::size_t i = 0; i < n; ++i)
        name[i] = static_cast<std::uint8_t>(text[i]);
    return name;
}

std::array<std::uint8_t, ResourceHeader::kSize> ResourceHeader::encode() const {
    std::array<std::uint8_t, kSize> out{};
    ByteWriter w(out);
    w.bytes(identification);
    w.u8(hiRes);
    w.u16(imageCount);
    return out;
}

ResourceHeader ResourceHeader::decode(const std::array<std::uint8_t, kSize>& bytes) {
    ResourceHeader h;
    ByteReader r(bytes);
    r.bytes(h.identification);
    h.hiRes = r.u8();
    h.imageCount = r.u16();
    return h;
}

std::array<std::uint8_t, DirectoryEntry::kSize> DirectoryEntry::encode() const {
    std::array<std::uint8_t, kSize> out{};
    ByteWriter w(out);
    w.u16(recordNumber);
    w.bytes(name);
    w.u32(offset);
    return out;
}

DirectoryEntry DirectoryEntry::decode(const std::array<std::uint8_t, kSize>& bytes) {
    DirectoryEntry e;
    ByteReader r(bytes);
    e.recordNumber = r.u16();
    r.bytes(e.name);
    e.offset = r.u32();
    return e;
}

std::array<std::uint8_t, ImageHeader::kSize> ImageHeader::encode() const {
    std::array<std::uint8_t, kSize> out{};
    ByteWriter w(out);
    w.bytes(name);
    w.u16(paletteNumber);
    w.u32(pixelCount);
    w.u16(width);
    w.u16(height);
    w.u16(centerX);
    w.u16(centerY);
    w.u16(rowPadding);
    return out;
}

ImageHeader ImageHeader::decode(const std::array<std::uint8_t, kSize>& bytes) {
    ImageHeader h;
    ByteReader r(bytes);
    r.bytes(h.name);
    h.paletteNumber = r.u16();
    h.pixelCount = r.u32();
    h.width = r.u16();
    h.height = r.u16();
    h.centerX = r.u16();
    h.centerY = r.u16();
    h.rowPadding = r.u16();
    return h;
}

void ImageHeader::clear() {
    for (auto& c : name) {
        if (c == 0)
            break;
        c = 0;
    }
    paletteNumber = 0;
    pixelCount = 0;
    width = height = centerX = centerY = 0;
}

std::array<std::uint8_t, BmpHeader::kSize> BmpHeader::encode() const {
    std::array<std::uint8_t, kSize> out{};
    ByteWriter w(out);
    w.u16(bfType);
    w.u32(bfSize);
    w.u16(bfReserved1);
    w.u16(bfReserved2);
    w.u32(bfOffBits);
    w.u32(biSize);
    w.u32(biWidth);
    w.u32(biHeight);
    w.u16(biPlanes);
    w.u16(biBitCount);
    w.u32(biCompression);
    w.u32(biSizeImage);
    w.u32(biXPelsPerMeter);
    w.u32(biYPelsPerMeter);
    w.u32(biClrUsed);
    w.u32(biClrImportant);
    return out;
}

namespace {
/// The 14-byte file header and the info header's size, alike in both header forms.
BmpHeader decodeFileHeader(ByteReader& r) {
    BmpHeader h;
    h.bfType = r.u16();
    h.bfSize = r.u32();
    h.bfReserved1 = r.u16();
    h.bfReserved2 = r.u16();
    h.bfOffBits = r.u32();
    h.biSize = r.u32();
    return h;
}
} // namespace

BmpHeader BmpHeader::decode(const std::array<std::uint8_t, kSize>& bytes) {
    ByteReader r(bytes);
    BmpHeader h = decodeFileHeader(r);
    h.biWidth = r.u32();
    h.biHeight = r.u32();
    h.biPlanes = r.u16();
    h.biBitCount = r.u16();
    h.biCompression = r.u32();
    h.biSizeImage = r.u32();
    h.biXPelsPerMeter = r.u32();
    h.biYPelsPerMeter = r.u32();
    h.biClrUsed = r.u32();
    h.biClrImportant = r.u32();
    return h;
}

BmpHeader BmpHeader::decodeCore(const std::array<std::uint8_t, kCoreSize>& bytes) {
    ByteReader r(bytes);
    BmpHeader h = decodeFileHeader(r);
    h.biWidth = r.u16();
    h.biHeight = r.u16();
    h.biPlanes = r.u16();
    h.biBitCount = r.u16();
    return h;
}

bool isKnownInfoHeaderSize(std::uint32_t biSize) {
    return biSize == kCoreHeaderSize || biSize >= kInfoHeaderSize;
}

bool isTopDown(const BmpHeader& header) {
    return static_cast<std::int32_t>(header.biHeight) < 0;
}

std::uint32_t bitmapHeight(const BmpHeader& header) {
    // 0x80000000 stays itself, too large for any limit.
    return isTopDown(header) ? 0u - header.biHeight : header.biHeight;
}

std::string compressionName(std::uint32_t compression) {
    switch (compression) {
    case 2:
        return "RLE4";
    case 3:
        return "BITFIELDS";
    case 4:
        return "JPEG";
    case 5:
        return "PNG";
    case 6:
        return "ALPHABITFIELDS";
    case 11:
        return "CMYK";
    case 12:
        return "CMYKRLE8";
    case 13:
        return "CMYKRLE4";
    default:
        return "Nr. " + std::to_string(compression);
    }
}

std::uint16_t bitmapRowPadding(const BmpHeader& header) {
    return static_cast<std::uint16_t>((4 - header.biWidth % 4) % 4);
}

} // namespace pixva
