// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/image_drawer.hpp"

#include "resource/file_name_case.hpp"
#include "platform/files/file_stream.hpp"
#include "resource/image_block.hpp"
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
    for (std::uint16_t y = 0; y < header.height; ++y) {
        const std::size_t got = file.readSome(rowSpan);
        std::fill(rowSpan.begin() + static_cast<std::ptrdiff_t>(got), rowSpan.end(),
                  std::uint8_t{0});
        framebuffer_.putRow(y, rowSpan);
    }
    return true;
}

bool ImageDrawer::chooseAndSetMode(std::uint16_t width, std::uint16_t height) {
    if (fitsMode13h(width, height))
        return framebuffer_.setMode(kMode13h);
    if (width > kMaxImageWidth || height > kMaxImageHeight)
        return false;
    // Without a VESA BIOS no mode above 320 x 200 exists; a missing mode is refused by the
    // device itself.
    if (!framebuffer_.vesaPresent())
        return false;
    return framebuffer_.setMode(vesaModeFor(width, height));
}

void ImageDrawer::loadPalette(const ResourceStore& store, std::uint8_t number) {
    if (number >= kPaletteCount)
        return;
    framebuffer_.loadPalette(0, store.paletteBank[number]);
}

} // namespace pixva
