// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A frame as a PNG file image (8-bit RGB, no interlace), and back; the device's own frame as an
// indexed PNG.

#include "platform/video/frame_image.hpp"
#include "platform/video/framebuffer.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace pixva {

/// The PNG bytes of the frame; empty for an empty frame or when the encoder fails.
std::vector<std::uint8_t> encodePng(const FrameImage& frame);
/// Takes the next piece of a file being written; false stops the writing.
using ByteSink = std::function<bool(std::span<const std::uint8_t>)>;
/// One palette entry of an indexed PNG: 8-bit red, green, blue.
using PngColour = std::array<std::uint8_t, 3>;
/// How hard deflate works: the format's default, or its fastest level without row filters. Or
/// small files of pictures with few colours, quickly: as few bits a pixel as the colours need,
/// no row filters, deflate's default below 8 bits and its search for runs alone at 8.
enum class PngEffort { Default, Fastest, Packed };
/// A width x height picture of `indices` (top row first) with its `colours` (1 to 256) as an
/// 8-bit indexed PNG; with `transparent`, a tRNS chunk makes that entry fully transparent. False
/// when the sizes do not fit together (or `transparent` lies past the colours), or the encoder
/// or sink fails.
bool writeIndexedPng(std::uint32_t width, std::uint32_t height,
                     std::span<const std::uint8_t> indices, std::span<const PngColour> colours,
                     PngEffort effort, const ByteSink& sink,
                     std::optional<std::uint8_t> transparent = std::nullopt);
/// The device's frame as an 8-bit indexed PNG whose palette is its colour registers widened to
/// 8 bits: the same picture as encodePng(captureFrame(...)), from a third of the bytes and
/// without an RGB copy. False in text mode or when the encoder or the sink fails.
bool writeIndexedPng(const Framebuffer& framebuffer, const ByteSink& sink,
                     std::optional<std::uint8_t> transparent = std::nullopt);
/// Any PNG that libpng reads, as 8-bit RGB; nullopt when it is not one.
std::optional<FrameImage> decodePng(std::span<const std::uint8_t> bytes);

} // namespace pixva
