// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Strips and sheets cut into the frames of one animation, in reading order.

#include "resource/picture.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pixva {

/// Frames of a given size (--slice WxH), or a strip cut into a number of equal frames
/// (--frames N).
struct SliceRequest {
    std::uint32_t frameWidth = 0;
    std::uint32_t frameHeight = 0;
    std::uint32_t frameCount = 0; // non-zero: a strip of that many frames
};

/// "WxH" with both from 1 to 65535; nothing for any other text.
std::optional<SliceRequest> parseSliceSize(std::string_view text);
/// "N" from 1 to 65535; nothing for any other text.
std::optional<SliceRequest> parseFrameCount(std::string_view text);

/// The frames of a picture, or why it cannot be cut: frames that are fully transparent are left
/// out; `skipped` counts them.
struct SliceReport {
    std::vector<Picture> frames;
    std::size_t skipped = 0;
    std::string error; // empty when cut
};

/// Cuts `picture` into frames, left to right, then top to bottom. A size that does not divide
/// the picture, or is larger, is refused with the pixels that remain; a frame above the sprite
/// limit is refused too.
SliceReport slicePicture(const Picture& picture, const SliceRequest& request);

/// True when every pixel is fully transparent.
bool isFullyTransparent(const Picture& picture);

} // namespace pixva
