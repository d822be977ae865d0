// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The picture inside kitty graphics commands, as a terminal would take it in: the first image
// transmission of the output, its chunks joined, decoded from PNG, raw or zlib-compressed data.

#include "platform/video/frame_image.hpp"

#include <cstddef>
#include <optional>
#include <string>

namespace pixva::test {

struct KittyImage {
    FrameImage image;
    std::string keys;        // of the first command, such as a=T,f=100,...
    std::size_t start = 0;   // where the first command begins in the output
    std::size_t payload = 0; // base64 characters of all its chunks
};

/// Nothing when `out` holds no transmission, or its data do not make an image of its size.
std::optional<KittyImage> decodeKittyImage(const std::string& out);

} // namespace pixva::test
