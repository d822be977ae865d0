#include "tests/support/bitmap_fixture.hpp"

#include "resource/byte_codec.hpp"

#include <fstream>
#include <stdexcept>

namespace pixva::test {

namespace {
constexpr std::uint32_t kFileHeaderSize = 14;

std::uint32_t paddingOf(const BitmapSpec& spec) {
    return spec.rowPadding ? *spec.rowPadding : (4 - spec.width % 4) % 4;
}

std::uint32_t rowCount(const BitmapSpec& spec) {
    return spec.height < 0 ? 0u : static_cast<std::uint32_t>(spec.height);
}

std::uint32_t pixelStart(const BitmapSpec& spec) {
    return kFileHeaderSize + spec.biSize + 4 * spec.colourTableEntries;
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

std::vector<std::uint8_t> bitmapPixels(const BitmapSpec& spec) {
    if (!spec.pixels.empty())
        return spec.pixels;
    const std::uint32_t rows = rowCount(spec);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(spec.width) * rows);
    for (std::size_t y = 0; y < rows; ++y)
        for (std::size_t x = 0; x < spec.width; ++x)
            pixels[y * spec.width + x] = static_cast<std::uint8_t>(x + 16 * y + spec.seed);
    return pixels;
}

Rgb bitmapColour(const BitmapSpec& spec, std::size_t index) {
    if (!spec.palette.empty())
        return index < spec.palette.size() ? spec.palette[index] : Rgb{};
    const auto grey = static_cast<std::uint8_t>(index);
    return Rgb{grey, static_cast<std::uint8_t>(grey ^ spec.seed),
               static_cast<std::uint8_t>(255 - grey)};
}

BmpHeader bitmapHeader(const BitmapSpec& spec) {
    BmpHeader h;
    h.bfType = spec.bfType;
    const std::uint64_t exact =
        pixelStart(spec) + static_cast<std::uint64_t>(spec.width + paddingOf(spec)) *
                               (spec.rowsWritten ? *spec.rowsWritten : rowCount(spec));
    h.bfSize = spec.bfSize ? *spec.bfSize : static_cast<std::uint32_t>(exact);
    h.bfOffBits = spec.bfOffBits ? *spec.bfOffBits : pixelStart(spec);
    h.biSize = spec.biSize;
    h.biWidth = spec.width;
    h.biHeight = static_cast<std::uint32_t>(spec.height);
    h.biPlanes = 1;
    h.biBitCount = spec.biBitCount;
    h.biSizeImage = static_cast<std::uint32_t>((spec.width + paddingOf(spec)) * rowCount(spec));
    h.biXPelsPerMeter = 2835;
    h.biYPelsPerMeter = 2835;
    h.biClrUsed = spec.biClrUsed;
    return h;
}

std::vector<std::uint8_t> bitmapBytes(const BitmapSpec& spec) {
    const auto head = bitmapHeader(spec).encode();
    std::vector<std::uint8_t> out(head.begin(), head.end());
    // Header fields past the 40 bytes that are read: zero.
    if (spec.biSize > 40)
        out.resize(out.size() + (spec.biSize - 40), 0);
    for (std::size_t i = 0; i < spec.colourTableEntries; ++i) {
        const Rgb c = bitmapColour(spec, i);
        out.insert(out.end(), {c.blue, c.green, c.red, 0});
    }
    const std::vector<std::uint8_t> pixels = bitmapPixels(spec);
    const std::uint32_t rows = rowCount(spec);
    const std::uint32_t written = spec.rowsWritten ? *spec.rowsWritten : rows;
    const std::uint32_t padding = paddingOf(spec);
    // Bottom row first.
    for (std::uint32_t k = 0; k < written && k < rows; ++k) {
        const std::size_t y = rows - 1 - k;
        const auto first = pixels.begin() + static_cast<std::ptrdiff_t>(y * spec.width);
        out.insert(out.end(), first, first + spec.width);
        out.insert(out.end(), padding, spec.paddingByte);
    }
    return out;
}

void writeBitmap(const std::string& path, const BitmapSpec& spec) {
    writeBytes(path, bitmapBytes(spec));
}

Palette sixBitPalette(const BitmapSpec& spec) {
    Palette p{};
    const std::uint32_t start = kFileHeaderSize + spec.biSize;
    const BmpHeader h = bitmapHeader(spec);
    std::uint32_t entries = h.bfOffBits > start ? (h.bfOffBits - start) / 4 : 0;
    if (entries > spec.colourTableEntries) // the table the file really holds
        entries = spec.colourTableEntries;
    for (std::size_t i = 0; i < entries && i < 256; ++i) {
        const Rgb c = bitmapColour(spec, i);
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
