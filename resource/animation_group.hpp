// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The animation groups of a held archive, as the manifest beside it names them: the frames to
// play, or why they cannot be played.

#include "resource/archive.hpp"
#include "resource/manifest.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace pixva {

enum class AnimationFault : std::uint8_t {
    None,
    ManifestUnreadable, // detail: the manifest's error
    NoGroup,            // no group of that name, or none the row is a frame of
    MissingImage,       // detail: the bitmap the archive lacks, or holds without an image block
};

struct AnimationFind {
    AnimationFault fault = AnimationFault::None;
    AnimationGroup group; // its rows in frame order when found
    std::string detail;
};

/// The group named `name` of the archive, per pixva.json in the archive's folder.
AnimationFind findAnimation(const Archive& archive, std::string_view name);

/// The group the archive's `row` is a frame of.
AnimationFind animationOfRow(const Archive& archive, std::size_t row);

/// `group` checked against the archive: every bitmap the manifest gives the group must be a
/// row of the archive with an image block.
AnimationFind checkedAnimation(const Manifest& manifest, const Archive& archive,
                               AnimationGroup group);

} // namespace pixva
