// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pictures split into at most ten groups of one palette each, so that a resource's palette
// slots show every picture with a palette chosen for it.

#include "resource/quantiser.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pixva {

struct PaletteGroups {
    std::vector<std::size_t> groupOf;               // per picture, 0 .. palettes.size() - 1
    std::vector<std::array<Rgb8, 256>> palettes;    // per group, as quantisePictures gives it
    std::vector<std::vector<std::uint8_t>> indices; // per picture, width x height
    double error = 0; // summed squared L*a*b* distance of the opaque colours as shown
};

/// The pictures quantised in the groups given (`groupOf` per picture, groups numbered from 0
/// without gaps). Nothing, and the reason in `error`, when the quantiser fails.
std::optional<PaletteGroups> quantiseGroups(std::span<const RgbaPicture> pictures,
                                            const std::vector<std::size_t>& groupOf,
                                            std::uint8_t transparent, std::string& error,
                                            unsigned threads = 0);

/// At most `maxGroups` groups chosen so that the error over all pictures is small, the better
/// of two starts (seeds far apart by mean colour; or from one palette for all, each new group
/// started by the picture shown worst), each refined by moving pictures to the palette that
/// shows them best and quantising again while the error falls. No picture is shown worse (by
/// shownDifference) than under the one palette quantisePictures gives all of them: such a picture
/// keeps that palette and its indices as one of the groups. Last, each picture moves to the palette
/// that shows it best as it stands. Fully transparent pixels are not counted. `threads` as for
/// quantisePictures.
std::optional<PaletteGroups> choosePaletteGroups(std::span<const RgbaPicture> pictures,
                                                 std::size_t maxGroups, std::uint8_t transparent,
                                                 std::string& error, unsigned threads = 0);

/// CIE L*a*b* (D65 white) of an sRGB colour.
struct LabColour {
    double l = 0, a = 0, b = 0;
};
LabColour labOf(const Rgb8& rgb);

/// The CIEDE2000 difference of two colours.
double deltaE2000(const LabColour& x, const LabColour& y);

/// The CIEDE2000 difference between a picture's pixels that are not fully transparent and what
/// `indices` into `palette` show of them after the resource's six bits, summed.
double shownDifference(const RgbaPicture& picture, const std::array<Rgb8, 256>& palette,
                       const std::vector<std::uint8_t>& indices);

} // namespace pixva
