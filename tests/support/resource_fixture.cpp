// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/resource_fixture.hpp"

#include "platform/files/file_stream.hpp"
#include "resource/byte_codec.hpp"
#include "resource/error_log.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pixva::test {

// Builds resource files in memory from a fixture's images and palettes, and drives loading,
// building, scanning and palette assignment on them for tests. A fixture is laid out as header,
// directory, palettes, then image records, and offsets are computed from that same order, so
// layout and offset arithmetic must change together. Byte helpers read or patch the finished file,
// for instance to damage a field. The engine keeps one archive and one set of options between
// calls, so an operation works on what the former one left.
FixtureImage patternImage(std::string name, std::uint16_t w, std::uint16_t h, std::uint8_t seed) {
    FixtureImage image;
    image.name = std::move(name);
    image.width = w;
    image.height = h;
    image.rowPadding = static_cast<std::uint16_t>((4 - w % 4) % 4);
    image.pixels.resize(static_cast<std::size_t>(w) * h);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x)
            image.pixels[y * w + x] = static_cast<std::uint8_t>(x + 16 * y + seed);
    return image;
}

// The modulo keeps components within 0-63. Neighbouring palettes differ by one step in every
// component: entry 5 is 5, 10, 15 in palette 0 and 6, 11, 16 in palette 1. Within a palette the
// colours repeat after 64 entries.
void ResourceFixture::fillDistinctPalettes() {
    for (std::size_t p = 0; p < kPaletteCount; ++p)
        for (std::size_t i = 0; i < 256; ++i) {
            palettes[p][3 * i + 0] = static_cast<std::uint8_t>((i + p) % 64);
            palettes[p][3 * i + 1] = static_cast<std::uint8_t>((2 * i + p) % 64);
            palettes[p][3 * i + 2] = static_cast<std::uint8_t>((3 * i + p) % 64);
        }
}

// An image without pixels of its own gets a made-up pattern that depends on its index, wrapping at
// 256: pixel 40 of image 2 is 282, stored as 26. An index past the end throws.
std::vector<std::uint8_t> ResourceFixture::pixelsOf(std::size_t image) const {
    const FixtureImage& im = images.at(image);
    if (!im.pixels.empty())
        return im.pixels;
    std::vector<std::uint8_t> p(static_cast<std::size_t>(im.width) * im.height);
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i] = static_cast<std::uint8_t>(i * 7 + image);
    return p;
}

// Counts the pixel bytes really written, not the declared pixel count, so a pixelCountOverride
// falsifies the header without moving the images behind it.
std::uint32_t ResourceFixture::offsetOf(std::size_t image) const {
    std::uint32_t offset = kHeadSize;
    for (std::size_t i = 0; i < image; ++i)
        offset += static_cast<std::uint32_t>(ImageHeader::kSize + pixelsOf(i).size());
    return offset;
}

std::vector<std::uint8_t> ResourceFixture::bytes() const {
    std::vector<std::uint8_t> out;
    ResourceHeader head;
    std::copy(kIdentification.begin(), kIdentification.end(), head.identification.begin());
    head.hiRes = hiRes;
    // A negative override means the true number; zero or more is written as it stands, so a test
    // can make the header disagree with the images.
    head.imageCount = static_cast<std::uint16_t>(
        countOverride >= 0 ? countOverride : static_cast<int>(images.size()));
    const auto h = head.encode();
    out.insert(out.end(), h.begin(), h.end());
    // The directory has a fixed number of rows however few images there are, which keeps the
    // palettes and the first image at constant positions. Images beyond the last row are still
    // written below, but no row points to them.
    for (std::size_t row = 0; row < kDirectoryRows; ++row) {
        DirectoryEntry e;
        e.recordNumber = static_cast<std::uint16_t>(row + 1);
        if (row < images.size()) {
            e.name = makeName(images[row].name);
            e.offset = offsetOf(row);
        } else {
            e.name = makeName(" ");
        }
        const auto b = e.encode();
        out.insert(out.end(), b.begin(), b.end());
    }
    for (const Palette& p : palettes)
        out.insert(out.end(), p.begin(), p.end());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const FixtureImage& im = images[i];
        ImageHeader ih;
        ih.name = makeName(im.name);
        ih.paletteNumber = im.paletteNumber;
        ih.pixelCount = im.pixelCountOverride >= 0
                            ? static_cast<std::uint32_t>(im.pixelCountOverride)
                            : static_cast<std::uint32_t>(im.width) * im.height;
        ih.width = im.width;
        ih.height = im.height;
        // A negative centre stands for the middle, rounded down: a width of 5 gives 2. Zero is a
        // real position and is kept.
        ih.centerX = static_cast<std::uint16_t>(im.centerX >= 0 ? im.centerX : im.width / 2);
        ih.centerY = static_cast<std::uint16_t>(im.centerY >= 0 ? im.centerY : im.height / 2);
        ih.rowPadding = im.rowPadding;
        const auto b = ih.encode();
        out.insert(out.end(), b.begin(), b.end());
        const auto px = pixelsOf(i);
        out.insert(out.end(), px.begin(), px.end());
    }
    return out;
}

void ResourceFixture::write(const std::string& path) const {
    writeFileBytes(path, bytes());
}

// Gives in memory the names and offsets that bytes() puts in the directory; unused rows get a
// blank name and offset 0, which rowAt() relies on.
void ResourceFixture::fillNameTable(NameTable& names) const {
    for (std::size_t row = 0; row < kDirectoryRows; ++row) {
        names[row].name = makeName(row < images.size() ? images[row].name : " ");
        names[row].offset = row < images.size() ? offsetOf(row) : 0;
    }
}

// The index is also the pattern's seed, so image 3 holds the pixels 3, 4, 19, 20.
ResourceFixture numberedImages(std::size_t count) {
    ResourceFixture f;
    for (std::size_t i = 0; i < count; ++i)
        f.images.push_back(
            patternImage("IMG" + std::to_string(i), 2, 2, static_cast<std::uint8_t>(i)));
    return f;
}

// Low byte first: bytes 2 and 1 give 258. The offset is that of the image's header, as offsetOf()
// returns it.
std::uint16_t storedPaletteNumber(const std::vector<std::uint8_t>& file, std::uint32_t offset) {
    return static_cast<std::uint16_t>(file.at(offset + 10) | (file.at(offset + 11) << 8));
}

void put16(std::vector<std::uint8_t>& file, std::size_t at, unsigned value) {
    file.at(at) = static_cast<std::uint8_t>(value);
    file.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
}

// Low half first, so 0x12345678 is stored as 78 56 34 12.
void put32(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t value) {
    put16(file, at, value & 0xFFFF);
    put16(file, at + 2, value >> 16);
}

std::size_t entryOffsetField(unsigned row) {
    return kDirectoryOffset + row * DirectoryEntry::kSize + 2 + kNameBytes;
}

Palette storedPalette(const std::vector<std::uint8_t>& file, std::size_t slot) {
    const std::size_t begin = kPaletteBankOffset + 768 * slot;
    // Checked beforehand because copy_n on plain iterators would run past the end without notice.
    if (file.size() < begin + 768)
        throw std::out_of_range("no palette slot " + std::to_string(slot) + " in the file");
    Palette p{};
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(begin), 768, p.begin());
    return p;
}

std::vector<std::uint8_t> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    // Stream buffer iterators take raw bytes; formatted ones would skip whitespace values.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot write " + path);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::string readFileText(const std::string& path) {
    const auto b = readFileBytes(path);
    return {b.begin(), b.end()};
}

// Fills the archive from the fixture itself without parsing the file; only the stamp is taken from
// the path. The image count is the true one, whatever countOverride says.
void FixtureEngine::take(const ResourceFixture& fixture, const std::string& path) {
    archive = Archive{};
    fixture.fillNameTable(archive.rows);
    archive.imageCount = static_cast<std::uint16_t>(fixture.images.size());
    archive.palettes = fixture.palettes;
    archive.hiRes = fixture.hiRes;
    archive.path = path;
    archive.stamp = pathStamp(path);
    options.hiRes = fixture.hiRes;
}

std::uint16_t FixtureEngine::load(const std::string& name) {
    LoadReport report = loadArchive(name);
    lastLoad = report.fault;
    // A failed load leaves the former archive and options in place. An archive without images
    // returns 0 too, so lastLoad tells the two apart.
    if (report.fault != LoadFault::None)
        return 0;
    options.hiRes = report.archive.hiRes;
    archive = std::move(report.archive);
    return archive.imageCount;
}

std::uint16_t FixtureEngine::build(const std::string& target, bool matchPalettes) {
    BuildRequest request;
    request.target = target;
    request.options = options;
    request.matchPalettes = matchPalettes;
    request.palettes = archive.palettes;
    // Qualified because the plain name would find this member function instead.
    lastBuild = pixva::build(request, bitmaps, progress);
    // Taken over even when the target was not replaced; the return value of 0 then reports that.
    archive = lastBuild.archive;
    return lastBuild.replaced() ? archive.imageCount : 0;
}

std::vector<std::string> FixtureEngine::scan(std::string_view excluded) {
    const ScanRules rules{sizeLimitsFor(options.hiRes), options.sortByName == 1, {}};
    ScanReport report = bitmaps.scan(rules, excluded);
    if (options.logFile != 0)
        logScan({}, report);
    return report.taken;
}

NameRow FixtureEngine::rowAt(std::uint32_t offset) const {
    for (const NameRow& row : archive.rows)
        if (row.offset == offset && offset != 0)
            return row;
    NameRow row{makeName(""), offset};
    // No row has this offset, so the name is read from the archive's file at the offset itself.
    FileStream file(archive.path, "rb");
    file.readAt(offset, row.name);
    return row;
}

PaletteReport FixtureEngine::assign(std::uint32_t offset, std::uint8_t number, bool copy) {
    PaletteRequest request;
    request.image = rowAt(offset);
    request.number = number;
    request.copyFromBitmap = copy;
    request.limits = sizeLimitsFor(options.hiRes);
    const PaletteReport report = assignPalette(archive, request);
    if (report.stamp)
        archive.stamp = report.stamp;
    // Keeps the palettes in memory in step with the copied one, since a later build() starts from
    // them.
    if (report.copied)
        archive.palettes[number] = *report.copied;
    return report;
}

} // namespace pixva::test
