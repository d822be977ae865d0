// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Drawing one image of a resource file into the video device: its header into the store, the
// graphics mode chosen by its size, its palette, and its pixels at the top left corner.

#include "platform/video/framebuffer.hpp"

#include <cstdint>
#include <string>

namespace pixva {

class ResourceStore;

inline constexpr std::uint16_t kMaxImageWidth = 1024;
inline constexpr std::uint16_t kMaxImageHeight = 768;

class ImageDrawer {
  public:
    explicit ImageDrawer(Framebuffer& framebuffer) : framebuffer_(framebuffer) {}

    /// Reads the header at `offset` into store.imageHeader, sets the mode, loads the palette and
    /// draws the pixels. False when the file cannot be opened, the image is larger than
    /// 1024 x 768, its palette number is above 9, or no mode can be set; a failure before the
    /// mode switch leaves the device as it was.
    bool drawImage(ResourceStore& store, const std::string& fileName, std::uint32_t offset);
    /// Mode 13h up to 320 x 200, else VESA mode 101h, 103h or 105h; false when none is set.
    bool chooseAndSetMode(std::uint16_t width, std::uint16_t height);
    /// All 256 colour registers from palette `number` of the store's bank (0 to 9).
    void loadPalette(const ResourceStore& store, std::uint8_t number);

  private:
    Framebuffer& framebuffer_;
};

} // namespace pixva
