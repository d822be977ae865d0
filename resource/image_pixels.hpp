// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An image of a held archive with its pixels, for the writers that draw whole images into new
// files (the catalogue, animations), and the animation groups whose frames all exist.

#include "resource/archive.hpp"
#include "resource/manifest.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pixva {

struct ImagePixels {
    ImageBlock block;                      // its pixels are read only when usable
    AccessFault fault = AccessFault::None; // Changed: another block lies at the row's offset
    std::vector<std::uint8_t> pixels;      // width x height, top row first
    bool usable() const { return fault == AccessFault::None && block.usable(); }
};

/// The block of `row` in the opened file and, when it can be used, its pixels; a file that
/// ends before the last pixel makes it PixelsPastEnd.
ImagePixels readImagePixels(FileStream& file, std::uint64_t fileSize, const NameRow& row);

/// Why a block cannot be shown, in a few English words; empty for a usable one.
std::string blockFaultText(BlockFault fault);

/// The animation groups of `manifest` for the archive's `imageNames`, or the first frame a
/// group names that the archive lacks; with `onlyGroup`, only the frames of that group count.
struct CheckedGroups {
    std::vector<AnimationGroup> groups;
    std::string missingGroup;  // empty when every frame is there
    std::string missingBitmap; // "WALK3.BMP", as the manifest names it
};
CheckedGroups checkedAnimationGroups(const Manifest& manifest,
                                     const std::vector<std::string>& imageNames,
                                     std::string_view onlyGroup = {});

/// The stored names of the archive's images, as animationGroups takes them.
std::vector<std::string> archiveImageNames(const Archive& archive);

} // namespace pixva
