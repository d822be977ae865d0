// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Importing pictures: PNG pictures and true-colour bitmaps made into the 8-bit bitmaps that a
// build packs, with DOS names and one palette each, a shared one or one given.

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
    bool shared = false; // one palette quantised for all pictures
    bool force = false;  // replace bitmaps of the names chosen
    std::uint8_t transparent = 0;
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
    /// The mapping of inputs to outputs could not be written.
    bool mappingFailed = false;
    std::string mappingPath;

    bool complete() const { return refused.empty() && !mappingFailed; }
};

/// Reads every picture and chooses every name before anything is written, so that nothing is
/// written when the call is bad; then writes each bitmap and the mapping "import.txt".
ImportReport importPictures(const ImportRequest& request);

} // namespace pixva
