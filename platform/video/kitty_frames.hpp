// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Kitty graphics for frames that are shown again and again: each frame goes to the terminal
// once under an image id of its own, scaled as a single picture is, and is then only placed.

#include "platform/terminal/terminal_area.hpp"
#include "platform/video/frame_image.hpp"

#include <cstdint>
#include <string>

namespace pixva {

/// Transmits the frame scaled into the area, compressed, as image `imageId`; nothing shows yet.
std::string kittyTransmitFrame(const FrameImage& frame, const TerminalArea& area,
                               std::uint32_t imageId);

/// Shows image `imageId`, sent by kittyTransmitFrame for a frame of this size and this area,
/// where a single picture of that size stands; the cursor stays where it is.
std::string kittyPlaceFrame(const FrameImage& frame, const TerminalArea& area,
                            std::uint32_t imageId);

/// Takes image `imageId` off the screen; its data stays with the terminal for the next place.
std::string kittyRemovePlacements(std::uint32_t imageId);

} // namespace pixva
