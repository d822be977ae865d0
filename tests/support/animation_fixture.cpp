// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/animation_fixture.hpp"

#include "platform/vga_colours.hpp"

#include <fstream>

namespace pixva::test {

namespace {

// Six-bit colours far apart, so that every renderer keeps them apart.
constexpr std::array<std::array<std::uint8_t, 3>, 6> kColours{{
    {63, 0, 0},
    {0, 63, 0},
    {0, 0, 63},
    {63, 63, 0},
    {63, 0, 63},
    {0, 63, 63},
}};

} // namespace

// The bitmap name is used whole, so "WALK0.BMP" gets the source "art/WALK0.BMP.png".
ManifestImage groupFrame(const std::string& bitmap, const std::string& group, int frame) {
    ManifestImage image;
    image.bitmap = bitmap;
    image.source = "art/" + bitmap + ".png";
    image.group = group;
    image.frame = frame;
    return image;
}

AnimationArt animationArt() {
    AnimationArt art;
    // Deliberately not in playing order, with LONE in between: frames taken in resource order
    // would come out wrong.
    const char* names[] = {"WALK2", "LONE", "WALK0", "BLINK1", "WALK1", "BLINK0"};
    for (std::size_t row = 0; row < std::size(names); ++row) {
        FixtureImage image = patternImage(names[row], 32, 32);
        // One flat colour per image makes a frame recognisable by any of its pixels. Index 0 is
        // left unused.
        image.pixels.assign(32 * 32, static_cast<std::uint8_t>(row + 1));
        art.resource.images.push_back(image);
        // Palette entries take three bytes, so row 1 sets bytes 6 to 8 of palette 0.
        for (std::size_t c = 0; c < 3; ++c)
            art.resource.palettes[0][(row + 1) * 3 + c] = kColours[row][c];
    }
    art.manifest.images = {groupFrame("WALK0.BMP", "walk", 0), groupFrame("WALK1.BMP", "walk", 1),
                           groupFrame("WALK2.BMP", "walk", 2), groupFrame("BLINK0.BMP", "blink", 0),
                           groupFrame("BLINK1.BMP", "blink", 1)};
    // An empty group and frame -1 mark an image that belongs to no animation.
    ManifestImage lone = groupFrame("LONE.BMP", "", -1);
    art.manifest.images.push_back(lone);
    return art;
}

// The folder must exist. The temporary stream is closed at the end of its statement, so the
// manifest is complete on return.
std::string AnimationArt::write(const std::string& folder) const {
    const std::string path = folder + "/ART.RES";
    resource.write(path);
    std::ofstream(folder + "/" + kManifestName) << manifestText(manifest);
    return path;
}

// Takes the row in the resource, 0 to 5, not the frame number: WALK0 is row 2.
std::array<std::uint8_t, 3> AnimationArt::colourOf(std::size_t row) const {
    std::array<std::uint8_t, 3> colour{};
    for (std::size_t c = 0; c < 3; ++c)
        colour[c] = widenSixBit(resource.palettes[0][(row + 1) * 3 + c]);
    return colour;
}

} // namespace pixva::test
