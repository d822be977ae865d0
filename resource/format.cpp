// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/format.hpp"

#include "resource/byte_codec.hpp"

#include <algorithm>
#include <span>

namespace pixva {

namespace {
// Each record's fields in file order, once: the same list encodes, decodes and is counted.
struct ResourceHeaderFields {
    // A template over both arguments so that one list serves a const record being encoded and a
    // mutable one being decoded. The order of the calls is the byte order in the file, so moving a
    // line changes the format while the size checks below still pass.
    template <class Header, class Codec> static constexpr void apply(Header& h, Codec& c) {
        c.field(h.identification);
        c.field(h.hiRes);
        c.field(h.imageCount);
    }
};

struct DirectoryEntryFields {
    template <class Entry, class Codec> static constexpr void apply(Entry& e, Codec& c) {
        c.field(e.recordNumber);
        c.field(e.name);
        c.field(e.offset);
    }
};

struct ImageHeaderFields {
    template <class Header, class Codec> static constexpr void apply(Header& h, Codec& c) {
        c.field(h.name);
        c.field(h.paletteNumber);
        c.field(h.pixelCount);
        c.field(h.width);
        c.field(h.height);
        c.field(h.centerX);
        c.field(h.centerY);
        c.field(h.rowPadding);
    }
};

/// The 14-byte file header and the info header's size, alike in both header forms.
struct BmpFileFields {
    // Stops after biSize because that value tells the two header forms apart, and the fields that
    // follow have different widths in each. That makes 14 + 4 = 18 bytes.
    template <class Header, class Codec> static constexpr void apply(Header& h, Codec& c) {
        c.field(h.bfType);
        c.field(h.bfSize);
        c.field(h.bfReserved1);
        c.field(h.bfReserved2);
        c.field(h.bfOffBits);
        c.field(h.biSize);
    }
};

struct BmpHeaderFields {
    template <class Header, class Codec> static constexpr void apply(Header& h, Codec& c) {
        // The shared 18 bytes come first, then 36 bytes of 32-bit and 16-bit fields, which gives
        // the 54 of kSize.
        BmpFileFields::apply(h, c);
        c.field(h.biWidth);
        c.field(h.biHeight);
        c.field(h.biPlanes);
        c.field(h.biBitCount);
        c.field(h.biCompression);
        c.field(h.biSizeImage);
        c.field(h.biXPelsPerMeter);
        c.field(h.biYPelsPerMeter);
        c.field(h.biClrUsed);
        c.field(h.biClrImportant);
    }
};

// Runs a field list over a blank record with a codec that only counts, so the static_asserts below
// can compare each list with its record's kSize at compile time.
template <class Record, class Fields> constexpr std::size_t fieldBytes() {
    Record record{};
    ByteCounter counter;
    Fields::apply(record, counter);
    return counter.size();
}

// Fields is named by the caller and Record is deduced. The array has exactly kSize bytes, which
// the static_asserts match to the list, so the writer fills it to the end.
template <class Fields, class Record>
std::array<std::uint8_t, Record::kSize> encodeFields(const Record& record) {
    std::array<std::uint8_t, Record::kSize> out{};
    ByteWriter writer(out);
    Fields::apply(record, writer);
    return out;
}

// Has no length check of its own: the decode() functions pass arrays of exactly kSize bytes, and a
// new caller must supply as many.
template <class Fields, class Record> Record decodeFields(std::span<const std::uint8_t> bytes) {
    Record record;
    ByteReader reader(bytes);
    Fields::apply(record, reader);
    return record;
}

// The core form's width, height, planes and bit count are 16 bits each.
constexpr std::size_t kBmpCoreInfoBytes = 2 * 4;

// Adding or resizing a field without adjusting kSize stops the build here. For this record the sum
// is 19 + 1 + 2 = 22.
static_assert(fieldBytes<ResourceHeader, ResourceHeaderFields>() == ResourceHeader::kSize);
static_assert(fieldBytes<DirectoryEntry, DirectoryEntryFields>() == DirectoryEntry::kSize);
static_assert(fieldBytes<ImageHeader, ImageHeaderFields>() == ImageHeader::kSize);
static_assert(fieldBytes<BmpHeader, BmpHeaderFields>() == BmpHeader::kSize);
// 18 shared bytes and 8 of core sizes make 26.
static_assert(fieldBytes<BmpHeader, BmpFileFields>() + kBmpCoreInfoBytes == BmpHeader::kCoreSize);
// The file's head has no gaps: 22 + 4000 * 16 = 64022 for the palettes, then 64022 + 10 * 768 =
// 71702 for its end.
static_assert(kDirectoryOffset + kDirectoryRows * DirectoryEntry::kSize == kPaletteBankOffset);
static_assert(kPaletteBankOffset + kPaletteCount * kPaletteBytes == kHeadSize);
// 256 colour entries of 4 bytes follow the 54 header bytes, so pixels start at 54 + 1024 = 1078.
static_assert(kBitmapColourTableOffset + 256 * 4 == kExportPixelOffset);
} // namespace

std::string nameText(const Name& name) {
    return std::string(nameView(name));
}

// The view points into `name` and is valid only while that array lives; nameText() makes a copy
// for longer use.
std::string_view nameView(const Name& name) {
    std::size_t length = 0;
    // The last byte is never examined, so a field with no zero in it gives 9 characters and the
    // scan cannot leave the array.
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
        // Where char is signed, bytes from 0x80 up would compare as negative and be replaced too;
        // as unsigned they pass unchanged. One byte goes out for each that comes in.
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(byte < 0x20 || byte == 0x7F ? '?' : c);
    }
}

Name makeName(std::string_view text) {
    Name name{};
    // Keeps the tenth byte as the terminator: a text of 12 characters loses its last 3. A zero
    // inside `text` is copied as it is, and nameView() then ends there.
    const std::size_t n = std::min(text.size(), kNameBytes - 1);
    for (std::size_t i = 0; i < n; ++i)
        name[i] = static_cast<std::uint8_t>(text[i]);
    return name;
}

std::array<std::uint8_t, ResourceHeader::kSize> ResourceHeader::encode() const {
    return encodeFields<ResourceHeaderFields>(*this);
}

ResourceHeader ResourceHeader::decode(const std::array<std::uint8_t, kSize>& bytes) {
    // Record appears only in the return type of decodeFields(), so it cannot be deduced and is
    // named here.
    return decodeFields<ResourceHeaderFields, ResourceHeader>(bytes);
}

std::array<std::uint8_t, DirectoryEntry::kSize> DirectoryEntry::encode() const {
    return encodeFields<DirectoryEntryFields>(*this);
}

DirectoryEntry DirectoryEntry::decode(const std::array<std::uint8_t, kSize>& bytes) {
    return decodeFields<DirectoryEntryFields, DirectoryEntry>(bytes);
}

std::array<std::uint8_t, ImageHeader::kSize> ImageHeader::encode() const {
    return encodeFields<ImageHeaderFields>(*this);
}

ImageHeader ImageHeader::decode(const std::array<std::uint8_t, kSize>& bytes) {
    return decodeFields<ImageHeaderFields, ImageHeader>(bytes);
}

void ImageHeader::clear() {
    // Bytes behind the first zero stay and are written again by encode(): a field holding "AB",
    // zero, "C" becomes three zeros and "C".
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
    return encodeFields<BmpHeaderFields>(*this);
}

BmpHeader BmpHeader::decode(const std::array<std::uint8_t, kSize>& bytes) {
    return decodeFields<BmpHeaderFields, BmpHeader>(bytes);
}

// The 16-bit sizes are widened without a sign, so a core bitmap is never top-down, even with a
// height of 65535. Fields not read here keep their default of 0, and biCompression therefore
// equals kUncompressed.
BmpHeader BmpHeader::decodeCore(const std::array<std::uint8_t, kCoreSize>& bytes) {
    BmpHeader h;
    ByteReader r(bytes);
    BmpFileFields::apply(h, r);
    h.biWidth = r.u16();
    h.biHeight = r.u16();
    h.biPlanes = r.u16();
    h.biBitCount = r.u16();
    return h;
}

// Sizes from 13 to 39 are refused, and there is no upper bound.
bool isKnownInfoHeaderSize(std::uint32_t biSize) {
    return biSize == kCoreHeaderSize || biSize >= kInfoHeaderSize;
}

bool isTopDown(const BmpHeader& header) {
    return static_cast<std::int32_t>(header.biHeight) < 0;
}

// Negates in unsigned arithmetic, which wraps instead of overflowing: 0xFFFFFFF6, or -10 as
// signed, gives 10 rows.
std::uint32_t bitmapHeight(const BmpHeader& header) {
    // 0x80000000 stays itself, too large for any limit.
    return isTopDown(header) ? 0u - header.biHeight : header.biHeight;
}

// Values 0 and 1, the uncompressed and RLE8 forms, have no case of their own and come out as "Nr.
// 0" and "Nr. 1", like any unlisted number.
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
    // The outer remainder turns a padding of 4 into 0: width 5 gives 4 - 1 = 3, width 8 gives 4 -
    // 0 = 4 and then 0. One pixel is one byte here, so this does not hold for other bit depths.
    return static_cast<std::uint16_t>((4 - header.biWidth % 4) % 4);
}

} // namespace pixva
