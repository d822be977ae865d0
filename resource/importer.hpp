// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Importing pictures: PNG pictures and true-colour bitmaps made into the 8-bit bitmaps that a
// build packs, with DOS names and one palette each, a shared one or one given; strips and sheets
// cut into frames; the folder's manifest kept up to date.

#include "resource/frame_slicer.hpp"
#include "resource/hotspot.hpp"
#include "resource/indexed_png.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pixva {

inline constexpr const char* kImportMappingName = "import.txt";

struct ImportRequest {
    std::vector<std::string> inputs;
    std::string directory = "."; // where the bitmaps and the mapping go
    /// One palette for every picture, instead of one quantised for each.
    std::optional<std::array<Rgb8, 256>> palette;
    /// How the given palette was named; the manifest's palette group of its bitmaps.
    std::string paletteName;
    bool shared = false; // one palette quantised for all pictures
    bool force = false;  // replace bitmaps of the names chosen
    std::uint8_t transparent = 0;
    /// Set for every picture of the call; without it a known source keeps its hotspot.
    std::optional<HotspotRequest> hotspot;
    /// Each picture cut into frames, held to the sprite limit each.
    std::optional<SliceRequest> slice;
};

struct ImportReport {
    struct Imported {
        std::string input;
        std::string output; // DOS name, upper case
    };
    struct Refused {
        std::string input;
        std::string reason; // English
    };
    std::vector<Imported> imported; // in the order given
    std::vector<Refused> refused;
    /// The folder's manifest could not be read whole, or names a bitmap that is gone: nothing
    /// was imported. "FILE:LINE: what is wrong".
    std::string manifestFault;
    /// The manifest or its listing could not be written; mappingPath names the file.
    bool mappingFailed = false;
    std::string mappingPath;

    bool complete() const { return refused.empty() && !mappingFailed && manifestFault.empty(); }
};

/// Reads every picture and chooses every name before anything is written, so that nothing is
/// written when the call is bad; then writes each bitmap, the manifest "pixva.json" and its
/// listing "import.txt". A source the manifest knows keeps its bitmap; a new one gets a
/// readable 8.3 name that no bitmap of the folder or the manifest has.
ImportReport importPictures(const ImportRequest& request);

} // namespace pixva
