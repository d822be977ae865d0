// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/image_drawer.hpp"

#include "platform/files/file_stream.hpp"
#include "resource/bitmap_check.hpp"
#include "resource/image_block.hpp"

#include <algorithm>
#include <array>

namespace pixva {

namespace {

// Draws one stored image into the framebuffer. drawImage opens the archive, checks the image's
// block, lets chooseAndSetMode pick a mode by size, loads the palette and then copies the pixels
// row by row. The checks of file and block come before the mode switch, so their failures leave
// the device untouched. Presenting the result and going back to text mode are left to the caller.
constexpr std::uint16_t kMode13hWidth = 320;
constexpr std::uint16_t kMode13hHeight = 200;
constexpr std::size_t kMaxImageWidth = kHiResLimits.width;

bool fitsMode13h(std::uint16_t width, std::uint16_t height) {
    return width <= kMode13hWidth && height <= kMode13hHeight;
}

// Both sides must fit, so 700 x 300 takes 800 x 600. The last mode is returned unchecked;
// chooseAndSetMode refuses larger sizes beforehand.
std::uint16_t vesaModeFor(std::uint16_t width, std::uint16_t height) {
    if (width <= 640 && height <= 480)
        return kVesa640x480;
    if (width <= 800 && height <= 600)
        return kVesa800x600;
    return kVesa1024x768;
}

} // namespace

ShowResult ImageDrawer::drawImage(const Archive& archive, const NameRow& row) {
    OpenedArchive opened = openHeldArchive(archive, Access::ReadMany);
    switch (opened.fault) {
    case AccessFault::None:
        break;
    case AccessFault::CannotOpen:
        return ShowResult::CannotOpen;
    case AccessFault::Changed:
        return ShowResult::Changed;
    case AccessFault::Busy:
        return ShowResult::Busy;
    }
    FileStream& file = opened.file;
    const HeldBlock held = readHeldBlock(file, row, PaletteUse::LowByte);
    if (held.fault == AccessFault::Changed)
        return ShowResult::Changed;
    // Before any mode switch: the screen stays as it was.
    if (!held.block.usable())
        return ShowResult::Unreadable;
    const ImageHeader& header = held.block.header;
    const std::uint8_t palette = paletteSlot(header, PaletteUse::LowByte);
    // The seek skips the header to the first pixel. It stands first in the condition, so a failed
    // seek switches no mode.
    if (!file.seek(static_cast<std::uint64_t>(row.offset) + ImageHeader::kSize) ||
        !chooseAndSetMode(header.width, header.height))
        return ShowResult::NoMode;
    loadPalette(archive, palette);

    // One read a row; a row cut short by a file that shrank meanwhile is finished in colour 0.
    std::array<std::uint8_t, kMaxImageWidth> pixels{};
    // chooseAndSetMode has already refused widths above kHiResLimits.width, which is the size of
    // the buffer.
    const std::span<std::uint8_t> rowSpan(pixels.data(), header.width);
    for (std::uint16_t y = 0; y < header.height; ++y) {
        // The buffer is reused, so the part not read must be cleared or it would show the row
        // above: with 150 of 200 bytes read, pixels 150 to 199 become 0.
        const std::size_t got = file.readSome(rowSpan);
        std::fill(rowSpan.begin() + static_cast<std::ptrdiff_t>(got), rowSpan.end(),
                  std::uint8_t{0});
        framebuffer_.putRow(y, rowSpan);
    }
    return ShowResult::Shown;
}

bool ImageDrawer::chooseAndSetMode(std::uint16_t width, std::uint16_t height) {
    if (fitsMode13h(width, height))
        return framebuffer_.setMode(kMode13h);
    if (width > kHiResLimits.width || height > kHiResLimits.height)
        return false;
    // Without a VESA BIOS no mode above 320 x 200 exists; a missing mode is refused by the
    // device itself.
    if (!framebuffer_.vesaPresent())
        return false;
    return framebuffer_.setMode(vesaModeFor(width, height));
}

void ImageDrawer::loadPalette(const Archive& archive, std::uint8_t number) {
    // A number outside the bank leaves the colour registers as they are instead of indexing past
    // the palettes.
    if (number >= kPaletteCount)
        return;
    framebuffer_.loadPalette(0, archive.palettes[number]);
}

} // namespace pixva
