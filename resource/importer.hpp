// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Importing pictures: PNG pictures and bitmaps made into the 8-bit bitmaps that a build packs,
// with DOS names and one palette each, a shared one, palettes shared by groups or one given;
// strips and sheets cut into frames; the folder's manifest kept up to date.

#include "resource/frame_slicer.hpp"
#include "resource/hotspot.hpp"
#include "resource/indexed_png.hpp"
#include "resource/transparency.hpp"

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
    /// More than 1: at most this many palettes, each shared by the pictures it shows best.
    std::size_t paletteGroups = 0;
    bool groupByFolder = false; // one palette for the pictures of each input folder
    bool force = false;         // replace bitmaps of the names chosen
    std::uint8_t transparent = 0;
    /// Set for every picture of the call; without it a known source keeps its hotspot.
    std::optional<HotspotRequest> hotspot;
    /// Each picture cut into frames, held to the sprite limit each.
    std::optional<SliceRequest> slice;
    /// Whether an indexed picture without transparency may keep its transparent index for
    /// opaque pixels: only when no index was asked for.
    bool transparentGiven = false;
    AlphaRule alphaRule;
    /// The quantiser's worker threads; 0 leaves its runtime's choice.
    unsigned threads = 0;
};

struct ImportReport {
    struct Imported {
        std::string input;
        std::string output;               // DOS name, upper case
        std::optional<std::size_t> group; // the palette shared with the others of its group
        AlphaCounts counts;
    };
    struct Refused {
        std::string input;
        std::string reason; // English
    };
    std::vector<Imported> imported; // in the order given
    std::vector<Refused> refused;
    AlphaCounts total; // over the pictures written
    /// Grouped by folder: the number of folders when there are more than palettes a resource
    /// holds, and nothing was written.
    std::size_t tooManyFolders = 0;
    /// The folder's manifest could not be read whole, or names a bitmap that is gone: nothing
    /// was imported. "FILE:LINE: what is wrong".
    std::string manifestFault;
    /// The manifest or its listing could not be written; mappingPath names the file.
    bool mappingFailed = false;
    std::string mappingPath;

    bool complete() const {
        return refused.empty() && !mappingFailed && tooManyFolders == 0 && manifestFault.empty();
    }
};

/// Chooses the names in the order of the inputs, for the pictures that can be read: a source
/// the manifest "pixva.json" knows keeps its bitmap; a new one gets a readable 8.3 name that no
/// bitmap of the folder or the manifest has. A picture with a palette of its own is written
/// before the next is read; of pictures that share palettes only their colours are kept, and
/// each is read again from its file when the palettes are known. Then the manifest and its
/// listing "import.txt". The output folder is made when the first bitmap is written.
ImportReport importPictures(const ImportRequest& request);

} // namespace pixva
