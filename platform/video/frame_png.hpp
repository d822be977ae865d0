// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A frame as a PNG file image (8-bit RGB, no interlace), and back.

#include "platform/video/frame_image.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pixva {

/// The PNG bytes of the frame; empty for an empty frame or when the encoder fails.
std::vector<std::uint8_t> encodePng(const FrameImage& frame);
/// Any PNG that libpng reads, as 8-bit RGB; nullopt when it is not one.
std::optional<FrameImage> decodePng(std::span<const std::uint8_t> bytes);

} // namespace pixva
