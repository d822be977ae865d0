// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL2 example drawn offscreen with SDL's dummy video driver: each frame's pixels in its
// palette's display colours, the transparent index showing the background, and every frame
// placed by its hotspot on one common stage.

#include "platform/vga_colours.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace pixva::test {
namespace {

constexpr std::uint8_t kKey = 3;
// No widened six-bit value is 1, so the background differs from every palette colour.
constexpr std::uint8_t kBackground[3] = {1, 1, 1};

void setCentre(std::vector<std::uint8_t>& file, std::uint32_t block, std::uint16_t x,
               std::uint16_t y) {
    file[block + 20] = static_cast<std::uint8_t>(x);
    file[block + 21] = static_cast<std::uint8_t>(x >> 8);
    file[block + 22] = static_cast<std::uint8_t>(y);
    file[block + 23] = static_cast<std::uint8_t>(y >> 8);
}

TEST(SdlExample, DrawsAFrameByItsHotspotWithTheColourKey) {
#ifndef PIXVA_SDL_EXAMPLE
    GTEST_SKIP() << "SDL2 was not found when the build was configured";
#else
    TempDir work, scratch;
    ResourceFixture fixture;
    fixture.images = {patternImage("WALK0", 5, 3, 1), patternImage("WALK1", 4, 4, 2)};
    fixture.images[1].paletteNumber = 6;
    fixture.fillDistinctPalettes();
    std::vector<std::uint8_t> file = fixture.bytes();
    // The first frame keeps the default centre (2,1); the second is anchored at its foot.
    setCentre(file, fixture.offsetOf(1), 0, 3);
    writeFileBytes(work.file("GAME.RES"), file);
    ASSERT_EQ(setenv("SDL_VIDEODRIVER", "dummy", 1), 0);

    // The stage holds both frames around the hotspot at (2,3): 6 x 5.
    const struct {
        int frame;
        int atX, atY;
    } cases[] = {{0, 0, 2}, {1, 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        const CliRun run =
            runProgram(PIXVA_BINARY_DIR "/sdl_animation",
                       {"-k", std::to_string(kKey), "-b", "1,1,1", "-s", std::to_string(c.frame),
                        work.file("SHOT.PPM"), work.file("GAME.RES"), "walk0", "WALK1"},
                       scratch.path());
        ASSERT_EQ(run.status, 0) << run.err;
        const FixtureImage& image = fixture.images[c.frame];
        const std::vector<std::uint8_t> pixels = fixture.pixelsOf(c.frame);
        std::string expected = "P6\n6 5\n255\n";
        int keyed = 0;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                const int fx = x - c.atX, fy = y - c.atY;
                const bool inside = fx >= 0 && fy >= 0 && fx < image.width && fy < image.height;
                const std::uint8_t index = inside ? pixels[fy * image.width + fx] : kKey;
                keyed += inside && index == kKey;
                for (int k = 0; k < 3; ++k)
                    expected.push_back(static_cast<char>(
                        index == kKey
                            ? kBackground[k]
                            : widenSixBit(fixture.palettes[image.paletteNumber][3 * index + k])));
            }
        EXPECT_EQ(keyed, 1) << "the fixture must show the colour key once";
        EXPECT_EQ(readFileText(work.file("SHOT.PPM")), expected);
    }

    const CliRun missing =
        runProgram(PIXVA_BINARY_DIR "/sdl_animation",
                   {"-s", "0", work.file("X.PPM"), work.file("GAME.RES"), "NOPE"}, scratch.path());
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("NOPE: no image of that name"), std::string::npos) << missing.err;
#endif
}

} // namespace
} // namespace pixva::test
