// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A resource with animation groups and the manifest beside it that names them.

#include "resource/manifest.hpp"
#include "tests/support/resource_fixture.hpp"

#include <array>
#include <cstdint>
#include <string>

namespace pixva::test {

/// ART.RES's images, each 32 x 32 of its own colour (palette 0, colour index row + 1), in rows:
/// 0 WALK2, 1 LONE, 2 WALK0, 3 BLINK1, 4 WALK1, 5 BLINK0. The manifest makes group "walk" of
/// WALK0, WALK1, WALK2 and "blink" of BLINK0, BLINK1 by their frame numbers; LONE is in none.
struct AnimationArt {
    ResourceFixture resource;
    Manifest manifest;

    /// ART.RES and pixva.json in `folder`; the resource's path.
    std::string write(const std::string& folder) const;
    /// The 8-bit colour a row's image shows.
    std::array<std::uint8_t, 3> colourOf(std::size_t row) const;
};

AnimationArt animationArt();

/// A manifest entry of `bitmap` as frame `frame` of `group`.
ManifestImage groupFrame(const std::string& bitmap, const std::string& group, int frame);

} // namespace pixva::test
