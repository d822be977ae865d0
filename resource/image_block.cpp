// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/image_block.hpp"

#include <array>

namespace pixva {

std::optional<ImageHeader> readImageBlockHeader(FileStream& resource, std::uint32_t offset) {
    if (offset < kHeadSize)
        return std::nullopt;
    const std::uint64_t fileSize = resource.size();
    if (static_cast<std::uint64_t>(offset) + ImageHeader::kSize > fileSize)
        return std::nullopt;
    std::array<std::uint8_t, ImageHeader::kSize> bytes{};
    if (!resource.seek(offset) || !resource.read(bytes))
        return std::nullopt;
    const ImageHeader header = ImageHeader::decode(bytes);
    const std::uint64_t pixels = static_cast<std::uint64_t>(header.width) * header.height;
    if (header.pixelCount != pixels || header.paletteNumber >= kPaletteCount)
        return std::nullopt;
    if (static_cast<std::uint64_t>(offset) + ImageHeader::kSize + pixels > fileSize)
        return std::nullopt;
    return header;
}

} // namespace pixva
