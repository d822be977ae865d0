// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Kitty graphics commands read back out of a terminal's output.

#include "platform/video/frame_image.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pixva::test {

/// One command: its control keys, and for a transmission the payload joined over its chunks.
struct KittyCommand {
    std::map<std::string, std::string> keys;
    std::string payload;
};

/// The commands of `out` in order.
std::vector<KittyCommand> kittyCommands(const std::string& out);
std::vector<std::uint8_t> fromBase64(const std::string& text);
/// The picture a transmission carries, however it is packed; nothing when it is none.
std::optional<FrameImage> transmittedImage(const KittyCommand& command);
/// zlib's stream unpacked; a test failure unless it gives exactly `size` bytes.
std::vector<std::uint8_t> inflated(const std::vector<std::uint8_t>& packed, std::size_t size);

} // namespace pixva::test
