// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The picture a graphics mode shows: the card's frame through its colour registers, in 8-bit
// RGB, as a monitor would see it.

#include "platform/vga_colours.hpp"
#include "platform/video/framebuffer.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace pixva {

struct FrameImage {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<std::uint8_t> rgb;            // width x height x 3, top row first
    std::array<std::uint8_t, 3> background{}; // colour register 0, for the area around the frame

    bool empty() const { return width == 0 || height == 0; }
};

/// The whole frame of the current mode; empty in text mode.
FrameImage captureFrame(const Framebuffer& framebuffer);

} // namespace pixva
