// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/video/kitty_frames.hpp"

#include "platform/video/frame_renderer.hpp"

#include <zlib.h>

#include <array>

namespace pixva {

namespace {

// The protocol takes at most this many base64 bytes in one escape sequence.
constexpr std::size_t kChunkBytes = 4096;
constexpr std::string_view kBase64Digits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t group =
            std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6)
            out.push_back(kBase64Digits[group >> shift & 0x3F]);
    }
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const std::uint32_t group =
            std::uint32_t{bytes[i]} << 16 | (two ? std::uint32_t{bytes[i + 1]} << 8 : 0);
        out.push_back(kBase64Digits[group >> 18 & 0x3F]);
        out.push_back(kBase64Digits[group >> 12 & 0x3F]);
        out.push_back(two ? kBase64Digits[group >> 6 & 0x3F] : '=');
        out.push_back('=');
    }
    return out;
}

/// The scaled frame alone, RGB, without the black around it.
std::vector<std::uint8_t> scaledPicture(const FrameImage& frame, const FrameLayout& layout) {
    const std::vector<std::uint8_t> area = scaledArea(frame, layout);
    std::vector<std::uint8_t> out(std::size_t(layout.width) * std::size_t(layout.height) * 3);
    std::uint8_t* target = out.data();
    for (int y = 0; y < layout.height; ++y) {
        const std::uint8_t* source =
            area.data() + (std::size_t(layout.top + y) * std::size_t(layout.areaWidth) +
                           std::size_t(layout.left)) *
                              4;
        for (int x = 0; x < layout.width; ++x, source += 4, target += 3) {
            target[0] = source[0];
            target[1] = source[1];
            target[2] = source[2];
        }
    }
    return out;
}

/// zlib's stream of the bytes; empty when it cannot be made.
std::vector<std::uint8_t> compressed(const std::vector<std::uint8_t>& bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<std::uint8_t> out(size);
    if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()),
                  Z_BEST_SPEED) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

} // namespace

std::string kittyTransmitFrame(const FrameImage& frame, const TerminalArea& area,
                               std::uint32_t imageId) {
    const FrameLayout layout =
        layoutFrame(frame.width, frame.height, TerminalGraphics::Kitty, area);
    if (frame.empty() || layout.width <= 0 || layout.height <= 0)
        return {};
    const std::vector<std::uint8_t> pixels = scaledPicture(frame, layout);
    std::vector<std::uint8_t> packed = compressed(pixels);
    const bool isCompressed = !packed.empty();
    const std::string payload = base64(isCompressed ? packed : pixels);

    std::string out;
    for (std::size_t at = 0; at < payload.size(); at += kChunkBytes) {
        out += "\033_G";
        if (at == 0)
            out += "a=t,q=2,f=24,s=" + std::to_string(layout.width) +
                   ",v=" + std::to_string(layout.height) + ",i=" + std::to_string(imageId) +
                   (isCompressed ? ",o=z," : ",");
        out += at + kChunkBytes >= payload.size() ? "m=0;" : "m=1;";
        out.append(payload, at, kChunkBytes);
        out += "\033\\";
    }
    return out;
}

std::string kittyPlaceFrame(const FrameImage& frame, const TerminalArea& area,
                            std::uint32_t imageId) {
    const FrameLayout layout =
        layoutFrame(frame.width, frame.height, TerminalGraphics::Kitty, area);
    if (frame.empty() || layout.width <= 0 || layout.height <= 0)
        return {};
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
