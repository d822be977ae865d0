// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pictures split into at most ten groups of one palette each, so that a resource's palette
// slots show every picture with a palette chosen for it.

#include "resource/quantiser.hpp"

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pixva {

/// The pictures the grouping reads, one at a time and again as often as it needs them, so that
/// none of them has to be kept whole.
class PictureSource {
  public:
    virtual ~PictureSource() = default;
    virtual std::size_t size() const = 0;
    /// Picture `p`, valid until the next call; nothing, and the reason in `error`, when it can
    /// no longer be read as it was.
    virtual std::optional<RgbaPicture> load(std::size_t p, std::string& error) = 0;
};

/// Pictures held by the caller.
class PicturesInMemory final : public PictureSource {
  public:
    explicit PicturesInMemory(std::span<const RgbaPicture> pictures) : pictures_(pictures) {}
    std::size_t size() const override { return pictures_.size(); }
    std::optional<RgbaPicture> load(std::size_t p, std::string&) override { return pictures_[p]; }

  private:
    std::span<const RgbaPicture> pictures_;
};

/// The colours of one picture that the grouping judges palettes by: its opaque colours at the
/// resource's six bits, the most frequent 2048 of them. Whole when it has no more, and then
/// enough to make a palette from without reading the picture again.
struct PictureHistogram {
    std::vector<std::uint32_t> keys; // as ColourCounts::keyOf
    std::vector<std::uint32_t> counts;
    bool whole = true;
};
PictureHistogram histogramOf(const RgbaPicture& picture);

struct PaletteGroups {
    std::vector<std::size_t> groupOf;            // per picture, 0 .. palettes.size() - 1
    std::vector<std::array<Rgb8, 256>> palettes; // per group, as quantiseColours gives it
    /// Per group: the quantiser's palette, which maps the pictures quantised with it.
    std::vector<std::shared_ptr<const QuantisedPalette>> quantised;
    /// Per picture: its indices are the nearest colours of its palette (remapToPalette) rather
    /// than the quantiser's mapping.
    std::vector<bool> nearest;
    double error = 0; // summed squared L*a*b* distance of the opaque colours as shown
};

/// The indices of picture `p` (as `picture`) under its group's palette. Nothing, and the reason
/// in `error`, when the quantiser fails.
std::optional<std::vector<std::uint8_t>> indicesOf(const PaletteGroups& groups, std::size_t p,
                                                   const RgbaPicture& picture,
                                                   std::uint8_t transparent, std::string& error);

/// The pictures quantised in the groups given (`groupOf` per picture, groups numbered from 0
/// without gaps); `histograms` are theirs, as histogramOf gives them. Nothing, and the reason
/// in `error`, when the quantiser fails or a picture cannot be read again.
std::optional<PaletteGroups> quantiseGroups(PictureSource& pictures,
                                            std::span<const PictureHistogram> histograms,
                                            const std::vector<std::size_t>& groupOf,
                                            std::uint8_t transparent, std::string& error,
                                            unsigned threads = 0);

/// At most `maxGroups` groups chosen so that the error over all pictures is small, the better
/// of two starts (seeds far apart by mean colour; or from one palette for all, each new group
/// started by the picture shown worst), each refined by moving pictures to the palette that
/// shows them best and quantising again while the error falls. No picture is shown worse (by
/// shownDifference) than under the one palette quantiseGroups gives all of them: such a picture
/// keeps that palette and its indices as one of the groups. Last, each picture moves to the palette
/// that shows it best as it stands. Fully transparent pixels are not counted. `histograms` are
/// the pictures', as histogramOf gives them; `threads` as for quantisePictures. No picture is
/// held: each is read from `pictures` when its pixels are needed.
std::optional<PaletteGroups> choosePaletteGroups(PictureSource& pictures,
                                                 std::span<const PictureHistogram> histograms,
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
