// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/video/framebuffer.hpp"

#include "platform/vga_colours.hpp"

#include <algorithm>

namespace pixva {

namespace {

/// The power-on palette: the 16 text colours, a grey ramp, the rest black.
void loadDefaultPalette(Framebuffer::Palette& palette) {
    palette.fill(0);
    for (std::size_t i = 0; i < kVgaTextColours.size(); ++i) {
        palette[3 * i + 0] = kVgaTextColours[i].red;
        palette[3 * i + 1] = kVgaTextColours[i].green;
        palette[3 * i + 2] = kVgaTextColours[i].blue;
    }
    for (std::size_t i = 0; i < 16; ++i) {
        // Integer steps spread entries 16 to 31 over the full 6-bit range: i = 1 gives 63 / 15 =
        // 4, i = 8 gives 504 / 15 = 33 and i = 15 gives 63.
        const auto grey = static_cast<std::uint8_t>(i * 63 / 15);
        for (std::size_t c = 0; c < 3; ++c)
            palette[3 * (16 + i) + c] = grey;
    }
}

} // namespace

bool VideoConfig::supports(std::uint16_t mode) const {
    // Without a VBE the mode list counts for nothing, even when it is filled.
    return vbePresent && std::find(vesaModes.begin(), vesaModes.end(), mode) != vesaModes.end();
}

ModeSize modeSize(std::uint16_t mode) {
    switch (mode) {
    case kMode13h:
        return {320, 200};
    case kVesa640x480:
        return {640, 480};
    case kVesa800x600:
        return {800, 600};
    case kVesa1024x768:
        return {1024, 768};
    default:
        return {};
    }
}

Framebuffer::Framebuffer(VideoConfig config) : config_(std::move(config)) {
    loadDefaultPalette(palette_);
}

bool Framebuffer::setMode(std::uint16_t mode) {
    const ModeSize size = modeSize(mode);
    // Text mode has to be named here because its size is 0 x 0, the same answer modeSize gives for
    // an unknown number.
    const bool known = mode == kModeText || mode == kMode13h || size.width != 0;
    // Mode 13h skips the card's list, so it can be set without a VBE. A number that modeSize does
    // not know is refused even if the list holds it. Nothing has been changed up to this point.
    if (!known || (mode != kModeText && mode != kMode13h && !config_.supports(mode)))
        return false;
    mode_ = mode;
    size_ = size;
    // Only the current mode's frame is held, so text mode gives its memory back.
    frame_.assign(std::size_t{size.width} * size.height, 0);
    if (frame_.empty())
        frame_.shrink_to_fit();
    // Every successful mode set discards the colours loaded before it, so loadPalette has to come
    // after setMode.
    loadDefaultPalette(palette_);
    return true;
}

void Framebuffer::loadPalette(std::size_t first, std::span<const std::uint8_t> table) {
    // An incomplete triple at the end is left out: a table of 8 bytes sets two entries. A `first`
    // of 256 or more sets none.
    for (std::size_t entry = first, at = 0; entry < kPaletteColours && at + 3 <= table.size();
         ++entry, at += 3)
        for (std::size_t c = 0; c < 3; ++c)
            palette_[3 * entry + c] = table[at + c] & 0x3F;
}

void Framebuffer::putRow(std::size_t y, std::span<const std::uint8_t> pixels) {
    // In text mode the height is 0, so every row is dropped here.
    if (y >= size_.height)
        return;
    // A row shorter than the frame leaves the rest of its line as it was.
    const std::size_t n = std::min<std::size_t>(pixels.size(), size_.width);
    std::copy_n(pixels.begin(), n, frame_.begin() + static_cast<std::ptrdiff_t>(y * size_.width));
}

} // namespace pixva
