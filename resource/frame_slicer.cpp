// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/frame_slicer.hpp"

#include <algorithm>

namespace pixva {

namespace {
// Cuts a picture into equal frames, row by row from the top left, and drops those with nothing
// visible in them. A request comes from text, either as a frame size or as a number of frames side
// by side, and the field left at zero tells slicePicture() which one it has. All checks run before
// the first frame is copied, and a refusal is returned as text in the report's error.
std::optional<std::uint32_t> dimension(std::string_view text) {
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text)
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value == 0 || value > 65535)
        return std::nullopt;
    return value;
}

std::string size(std::uint32_t w, std::uint32_t h) {
    return std::to_string(w) + " x " + std::to_string(h);
}

/// The frame at column `fx`, row `fy` of frames w x h.
Picture frameAt(const Picture& picture, std::uint32_t left, std::uint32_t top, std::uint32_t w,
                std::uint32_t h) {
    // `left` and `top` count pixels. The rectangle must lie inside the picture, as nothing here
    // checks it; slicePicture() ensures this by refusing sizes that leave a remainder.
    Picture frame;
    frame.width = w;
    frame.height = h;
    frame.indexed = picture.indexed;
    // Every frame gets the whole palette and its alpha, so the copied indices keep their meaning
    // and isFullyTransparent() can judge the frame alone.
    frame.palette = picture.palette;
    frame.paletteAlpha = picture.paletteAlpha;
    const std::size_t bytes = picture.indexed ? 1 : 4;
    const std::vector<std::uint8_t>& from = picture.indexed ? picture.indices : picture.rgba;
    std::vector<std::uint8_t>& to = picture.indexed ? frame.indices : frame.rgba;
    to.reserve(std::size_t{w} * h * bytes);
    for (std::uint32_t y = top; y < top + h; ++y) {
        // In an indexed picture 8 pixels wide, left 4 and top 2 start at byte 2 * 8 + 4 = 20; with
        // four bytes per pixel that is 80.
        const auto row = from.begin() + static_cast<std::ptrdiff_t>(
                                            (std::size_t{y} * picture.width + left) * bytes);
        to.insert(to.end(), row, row + static_cast<std::ptrdiff_t>(std::size_t{w} * bytes));
    }
    return frame;
}
} // namespace

// Splits at the first "x": "32x16" gives 32 by 16, while in "32x16x2" the rest "16x2" fails as a
// number. A capital "X" is not accepted.
std::optional<SliceRequest> parseSliceSize(std::string_view text) {
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos)
        return std::nullopt;
    const auto w = dimension(text.substr(0, x));
    const auto h = dimension(text.substr(x + 1));
    if (!w || !h)
        return std::nullopt;
    return SliceRequest{*w, *h, 0};
}

std::optional<SliceRequest> parseFrameCount(std::string_view text) {
    const auto n = dimension(text);
    if (!n)
        return std::nullopt;
    return SliceRequest{0, 0, *n};
}

// An index beyond the end of paletteAlpha counts as opaque, so a picture without palette alpha is
// never dropped unless it has no pixels; an empty picture counts as transparent.
bool isFullyTransparent(const Picture& picture) {
    if (picture.indexed)
        return std::all_of(picture.indices.begin(), picture.indices.end(), [&](std::uint8_t i) {
            return i < picture.paletteAlpha.size() && picture.paletteAlpha[i] == 0;
        });
    for (std::size_t k = 3; k < picture.rgba.size(); k += 4)
        if (picture.rgba[k] != 0)
            return false;
    return true;
}

SliceReport slicePicture(const Picture& picture, const SliceRequest& request) {
    SliceReport report;
    std::uint32_t w = request.frameWidth, h = request.frameHeight;
    if (request.frameCount > 0) {
        // Also catches a picture of width 0, since the count is at least 1 here.
        if (request.frameCount > picture.width) {
            report.error = "the picture is " + std::to_string(picture.width) +
                           " pixels wide, too narrow for " + std::to_string(request.frameCount) +
                           " frames";
            return report;
        }
        // 100 pixels in 3 frames are refused with 1 remaining.
        if (picture.width % request.frameCount != 0) {
            report.error = std::to_string(picture.width) + " pixels do not divide into " +
                           std::to_string(request.frameCount) +
                           " frames: " + std::to_string(picture.width % request.frameCount) +
                           " remain";
            return report;
        }
        w = picture.width / request.frameCount;
        h = picture.height;
    }
    // Must come before the remainders below, which would divide by zero for an empty frame size.
    if (w == 0 || h == 0 || w > picture.width || h > picture.height) {
        report.error = "the frame " + size(w, h) + " is larger than the picture " +
                       size(picture.width, picture.height);
        return report;
    }
    // A picture of 100 x 64 in frames of 32 x 32 leaves 4 across and 0 down, and is refused.
    const std::uint32_t restX = picture.width % w, restY = picture.height % h;
    if (restX != 0 || restY != 0) {
        report.error = size(picture.width, picture.height) + " does not divide into frames of " +
                       size(w, h) + ": " + std::to_string(restX) + " pixels remain across and " +
                       std::to_string(restY) + " down";
        return report;
    }
    // The limit applies to one frame, so the whole sheet may be larger.
    if (w > kHiResLimits.width || h > kHiResLimits.height) {
        report.error = "a frame of " + size(w, h) + " is larger than " +
                       size(kHiResLimits.width, kHiResLimits.height);
        return report;
    }
    for (std::uint32_t top = 0; top < picture.height; top += h)
        for (std::uint32_t left = 0; left < picture.width; left += w) {
            Picture frame = frameAt(picture, left, top, w, h);
            // A skipped frame leaves no gap: if the second of four is empty, the third becomes
            // frames[1] and skipped is 1.
            if (isFullyTransparent(frame))
                ++report.skipped;
            else
                report.frames.push_back(std::move(frame));
        }
    if (report.frames.empty())
        report.error = "every frame is fully transparent";
    return report;
}

} // namespace pixva
