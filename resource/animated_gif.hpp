// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Animation groups as animated GIF files: every frame with its own palette and transparent
// index, shown for the same time, looping for ever.

#include "resource/archive.hpp"
#include "resource/indexed_png.hpp"
#include "resource/manifest.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pixva {

/// Frames per second an animation may be given: a GIF counts its delays in hundredths of a
/// second, and browsers slow delays below two hundredths down to ten.
inline constexpr unsigned kMinAnimationFps = 1;
inline constexpr unsigned kMaxAnimationFps = 50;
inline constexpr unsigned kDefaultAnimationFps = 8;

struct AnimationFrame {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<std::uint8_t> indices; // width x height, top row first
    std::array<Rgb8, 256> colours{};
    std::optional<std::uint8_t> transparent;
    /// The point of the frame that stays in place from frame to frame: the image's centre
    /// fields, where a game anchors it.
    std::uint16_t hotspotX = 0;
    std::uint16_t hotspotY = 0;
};

/// The delay of frame `frame` in hundredths of a second: whole hundredths that add up to the
/// frame rate over the frames before it, as 12 and 13 alternate at 8 frames a second.
std::uint16_t gifFrameDelay(std::size_t frame, unsigned fps);

/// The GIF bytes of `frames` on the smallest canvas that holds them all with their hotspots at
/// one point, each cleared before the next; empty for no frames, an empty frame, sizes that do
/// not fit together, a frame rate out of range, or a failing encoder.
std::vector<std::uint8_t> encodeAnimatedGif(std::span<const AnimationFrame> frames, unsigned fps);

enum class AnimationFault : std::uint8_t {
    None,
    CannotOpen,
    Changed, // the resource is not the file the archive was read from
    Busy,
    Damaged, // a frame's block cannot be used
    Encoder,
};

struct AnimationReport {
    AnimationFault fault = AnimationFault::None;
    std::string frame; // the damaged frame's name (CP437)
    std::vector<std::uint8_t> gif;
};

/// The animated GIF of `group`'s rows of `archive`, each frame under its palette and with the
/// transparent index the manifest gives its bitmap.
AnimationReport animatedGif(const Archive& archive, const AnimationGroup& group,
                            const Manifest& manifest, unsigned fps);

} // namespace pixva
