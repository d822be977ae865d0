// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/video/frame_image.hpp"

namespace pixva {

// Widens the colour registers to 8 bits once, then looks up each pixel's index in that table; in
// text mode the image keeps its zero size.
FrameImage captureFrame(const Framebuffer& framebuffer) {
    FrameImage image;
    if (!framebuffer.graphicsMode())
        return image;
    image.width = framebuffer.width();
    image.height = framebuffer.height();
    const auto& palette = framebuffer.palette();
    std::array<std::uint8_t, kPaletteColours * 3> wide{};
    for (std::size_t i = 0; i < wide.size(); ++i)
        wide[i] = widenSixBit(palette[i]);
    const auto frame = framebuffer.frame();
    image.rgb.resize(frame.size() * 3);
    // Taken only after the resize, which may move the buffer.
    std::uint8_t* out = image.rgb.data();
    for (std::uint8_t index : frame) {
        // Entries are three bytes long: index 5 reads wide[15] to wide[17].
        const std::uint8_t* colour = &wide[std::size_t{index} * 3];
        out[0] = colour[0];
        out[1] = colour[1];
        out[2] = colour[2];
        out += 3;
    }
    image.background = {wide[0], wide[1], wide[2]};
    return image;
}

} // namespace pixva
