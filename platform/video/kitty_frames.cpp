// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/video/kitty_frames.hpp"

#include "platform/video/frame_renderer.hpp"
#include "platform/video/kitty_encoder.hpp"

#include <cstddef>

namespace pixva {

namespace {

/// The scaled frame alone, RGBA, without the black around it.
std::vector<std::uint8_t> scaledPicture(const FrameImage& frame, const FrameLayout& layout) {
    // The whole area is rendered and then cropped, so the pixels match those of a single picture.
    // Callers have already ruled out an empty layout.
    const std::vector<std::uint8_t> area = scaledArea(frame, layout);
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t(layout.width) * std::size_t(layout.height) * 4);
    for (int y = 0; y < layout.height; ++y) {
        // Byte offset of the row's first frame pixel. With areaWidth 800, left 80 and top 40, row
        // 0 starts at pixel 40 * 800 + 80 = 32080, byte 128320.
        const auto row =
            area.begin() + static_cast<std::ptrdiff_t>(
                               (std::size_t(layout.top + y) * std::size_t(layout.areaWidth) +
                                std::size_t(layout.left)) *
                               4);
        out.insert(out.end(), row, row + std::ptrdiff_t(layout.width) * 4);
    }
    return out;
}

} // namespace

std::string kittyTransmitFrame(const FrameImage& frame, const TerminalArea& area,
                               std::uint32_t imageId) {
    // kittyPlaceFrame works out this layout again instead of being handed it, so both calls need
    // the same frame size and area.
    const FrameLayout layout =
        layoutFrame(frame.width, frame.height, TerminalGraphics::Kitty, area);
    if (frame.empty() || layout.width <= 0 || layout.height <= 0)
        return {};
    return encodeKitty(scaledPicture(frame, layout), layout.width, layout.height, imageId);
}

std::string kittyPlaceFrame(const FrameImage& frame, const TerminalArea& area,
                            std::uint32_t imageId) {
    const FrameLayout layout =
        layoutFrame(frame.width, frame.height, TerminalGraphics::Kitty, area);
    if (frame.empty() || layout.width <= 0 || layout.height <= 0)
        return {};
    // The cursor can only address whole cells, so the rest goes into the X and Y pixel offsets.
    // With left 85 and cells 10 wide, column is 8 and X is 5; the cursor move counts from 1 and
    // names column 9.
    const int column = layout.left / layout.cellWidth;
    const int row = layout.top / layout.cellHeight;
    return "\033[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) +
           "H\033_Ga=p,q=2,C=1,i=" + std::to_string(imageId) +
           ",X=" + std::to_string(layout.left - column * layout.cellWidth) +
           ",Y=" + std::to_string(layout.top - row * layout.cellHeight) + "\033\\";
}

std::string kittyRemovePlacements(std::uint32_t imageId) {
    return "\033_Ga=d,q=2,d=i,i=" + std::to_string(imageId) + "\033\\";
}

} // namespace pixva
