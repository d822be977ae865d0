// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Drawing one image of a resource file into the video device: the graphics mode chosen by its
// size, its palette, and its pixels at the top left corner.

#include "platform/video/framebuffer.hpp"
#include "resource/archive.hpp"
#include "viewer/image_display.hpp"

#include <cstdint>

namespace pixva {

class ImageDrawer {
  public:
    explicit ImageDrawer(Framebuffer& framebuffer) : framebuffer_(framebuffer) {}

    /// Reads the block of `row`, sets the mode, loads the palette and draws the pixels. Shown,
    /// or why not: the file cannot be opened or has changed, the block is damaged (its palette
    /// number above 9 too), or no mode can be set; a failure before the mode switch leaves the
    /// device as it was.
    ShowResult drawImage(const Archive& archive, const NameRow& row);
    /// Mode 13h up to 320 x 200, else VESA mode 101h, 103h or 105h; false when none is set.
    bool chooseAndSetMode(std::uint16_t width, std::uint16_t height);
    /// All 256 colour registers from palette `number` of the archive's bank (0 to 9).
    void loadPalette(const Archive& archive, std::uint8_t number);

  private:
    Framebuffer& framebuffer_;
};

} // namespace pixva
