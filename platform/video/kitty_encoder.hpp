// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pictures in the kitty graphics protocol, compressed: an indexed PNG where the picture has at
// most 256 colours, else the zlib stream of its RGB. Sent at its own size, so that the
// terminal shows exactly these pixels and never resamples them.

#include <cstdint>
#include <string>
#include <vector>

namespace pixva {

/// The commands that show an RGBA image of `width` x `height` pixels at the cursor, which stays
/// where it is; with an `imageId`, the commands that only hand it to the terminal under that id,
/// to be placed later. The terminal is asked not to answer them. Empty when the image cannot be
/// encoded.
std::string encodeKitty(const std::vector<std::uint8_t>& rgba, int width, int height,
                        std::uint32_t imageId = 0);

} // namespace pixva
