// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/image_drawer.hpp"

#include "resource/file_stream.hpp"
#include "resource/image_block.hpp"
#include "resource/plain_name.hpp"
#include "resource/resource_store.hpp"

#include <algorithm>
#include <array>

namespace pixva {

namespace {

constexpr std::uint16_t kMode13hWidth = 320;
constexpr std::uint16_t kMode13hHeight = 200;

bool fitsMode13h(std::uint16_t width, std::uint16_t height) {
    return width <= kMode13hWidth && height <= kMode13hHeight;
}

std::uint16_t vesaModeFor(std::uint16_t width, std::uint16_t height) {
    if (width <= 640 && height <= 480)
        return kVesa640x480;
    if (width <= 800 && height <= 600)
        return kVesa800x600;
    return kVesa1024x768;
}

} // namespace

bool ImageDrawer::drawImage(ResourceStore& store, const std::string& fileName,
                            std::uint32_t offset) {
    FileStream file(resolveExistingFile(fileName), "rb");
    if (!file)
        return false;
    const ImageBlock block = readImageBlock(file, offset, PaletteUse::LowByte);
    store.imageHeader = block.header;
    const ImageHeader& header = store.imageHeader;
    if (!block.usable())
        return false; // before any mode switch: the screen stays as it was
    const std::uint8_t palette = paletteSlot(header, PaletteUse::LowByte);
    if (!file.seek(static_cast<std::uint64_t>(offset) + ImageHeader::kSize) ||
        !chooseAndSetMode(header.width, header.height))
        return false;
    loadPalette(store, palette);

    // One read a row; a row cut short by a file that shrank meanwhile is finished in colour 0.
    std::array<std::uint8_t, kMaxImageWidth> row{};
    const std::span<std::uint8_t> rowSpan(row.data(), header.width);
    const bool mode13h = fitsMode13h(header.width, header.height);
    for (std::uint16_t i = 0; i < header.height; ++i) {
        const std::size_t got = file.readSome(rowSpan);
        std::fill(rowSpan.begin() + static_cast<std::ptrdiff_t>(got), rowSpan.end(),
                  std::uint8_t{0});
        for (std::uint16_t j = 0; j < header.width; ++j) {
            if (mode13h)
                storeByte(kVideoSegment, static_cast<std::uint16_t>(i * kMode13hWidth + j), row[j]);
            else
                vesa_.putPixel(j, i, row[j]);
        }
    }
    return true;
}

bool ImageDrawer::chooseAndSetMode(std::uint16_t width, std::uint16_t height) {
    if (fitsMode13h(width, height)) {
        registers_.ax = kMode13h; // AH = 00h, AL = 13h
        bios_.int10(registers_);
        return true;
    }
    if (width > kMaxImageWidth || height > kMaxImageHeight)
        return false;
    if (vesa_.queryController() != kVbeOk)
        return false;
    return vesa_.setMode(vesaModeFor(width, height)) == kVbeOk;
}

void ImageDrawer::loadPalette(const ResourceStore& store, std::uint8_t number) {
    if (number >= kPaletteCount)
        return;
    // The BIOS reads the table only; the far buffer is writable in general.
    Palette table = store.paletteBank[number];
    registers_.ax = 0x1012;
    registers_.bx = 0;
    registers_.cx = kColourRegisters;
    registers_.es = 0;
    registers_.dx = 0;
    bios_.int10(registers_, table);
}

void ImageDrawer::storeByte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    if (segment != kVideoSegment)
        return;
    const auto window = bios_.window();
    if (offset < window.size())
        window[offset] = value;
}

} // namespace pixva
