// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// pixva.json, the manifest of an import folder: which picture each bitmap was made from, under
// which name, with which palette, transparent index and hotspot. Imports grow it; build reads
// the hotspots from it.

#include "resource/hotspot.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pixva {

inline constexpr const char* kManifestName = "pixva.json";

struct ManifestImage {
    std::string bitmap;       // file name in the folder, "CAPRIGH0.BMP"
    std::string source;       // the picture, relative to the folder
    std::string name;         // the picture's original name, "captain-right-0"
    std::string paletteGroup; // bitmaps of one group were given one palette
    std::uint8_t transparent = 0;
    std::optional<Hotspot> hotspot; // none: the centre, width / 2 and height / 2
    std::string group;              // the animation the bitmap is a frame of; empty: none
    int frame = -1;                 // its place in the group; -1: none
    int slice = -1; // which frame of a strip or sheet it was cut from; -1: the whole source
    /// The palette number of a call that shared palettes among groups of its pictures; -1: none.
    int palette = -1;
    int line = 0; // where the entry begins in the file read; 0 when new
};

struct Manifest {
    std::vector<ManifestImage> images;

    /// The entry of a bitmap, its name compared without regard to case; null when none.
    const ManifestImage* findBitmap(std::string_view bitmap) const;
    /// The entry of a whole source, or of one frame cut from it.
    const ManifestImage* findSource(std::string_view source, int slice = -1) const;
    /// Replaces the entry of the same source and slice, or adds one.
    void put(ManifestImage image);
};

/// A manifest read, or the reason it cannot be: "FILE:LINE: what is wrong".
struct ManifestRead {
    std::optional<Manifest> manifest;
    std::string error;
};

/// An animation of an archive: its images' directory rows in frame order.
struct AnimationGroup {
    std::string name;
    std::vector<std::size_t> rows;
};

/// The groups the manifest gives the images of an archive (`imageNames` as stored, each the
/// bitmap's name without ".BMP"), in the order their first rows appear.
std::vector<AnimationGroup> animationGroups(const Manifest& manifest,
                                            const std::vector<std::string>& imageNames);

/// The manifest in `text`; `fileName` names it in the error.
ManifestRead parseManifest(std::string_view text, const std::string& fileName);

/// The manifest as JSON text, one entry a bitmap in the order held.
std::string manifestText(const Manifest& manifest);

/// The plain listing import.txt holds: "SOURCE -> BITMAP" a line, with " (palette N)" after a
/// bitmap of a call that shared palettes among groups.
std::string importListing(const Manifest& manifest);

/// The manifest of `folder` ("." for the current one). Without one, that of the mappings of an
/// import.txt left by an import before manifests existed (bitmaps the folder holds); an empty
/// one when there is neither.
ManifestRead readFolderManifest(const std::string& folder);

/// "FILE:LINE: BITMAP is gone" for the first entry whose bitmap `folder` does not hold; empty
/// when every one is there.
std::string missingManifestBitmap(const Manifest& manifest, const std::string& folder);

} // namespace pixva
