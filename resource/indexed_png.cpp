// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/indexed_png.hpp"

namespace pixva {

// Gathers the pieces that writeIndexedPng hands to its callback into one byte vector, so the
// caller gets the finished picture in memory or nothing.
std::vector<std::uint8_t> encodeIndexedPng(std::uint32_t width, std::uint32_t height,
                                           std::span<const std::uint8_t> indices,
                                           std::span<const Rgb8> colours,
                                           std::optional<std::uint8_t> transparent) {
    std::vector<std::uint8_t> out;
    const bool written = writeIndexedPng(
        width, height, indices, colours, PngEffort::Default,
        [&out](std::span<const std::uint8_t> bytes) {
            out.insert(out.end(), bytes.begin(), bytes.end());
            return true;
        },
        transparent);
    // Pieces may already be in the vector when the encoder gives up; dropping them keeps half a
    // picture from being returned.
    if (!written)
        out.clear();
    return out;
}

} // namespace pixva
