// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing an image of a resource file into the video device: the mode chosen by its size, the
// colour registers, and where its pixels end up.

#include "platform/video/framebuffer.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"
#include "viewer/image_drawer.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>

namespace pixva {
namespace {

using test::FixtureEngine;
using test::patternImage;
using test::ResourceFixture;
using test::TempDir;

// Draws images from resource files into a Framebuffer and checks the mode picked for their size,
// the palette registers and the place of each pixel. The mode tests call chooseAndSetMode with
// bare sizes and need no file. The DrawImage tests fill a ResourceFixture, write it to a temporary
// file and let the engine take it; drawImage then gets the engine's archive and a row found by
// block offset. The file still has to be there at that moment, because drawing opens it. Where a
// draw is refused, the tests also check that no graphics mode was set.
struct ModeCase {
    std::uint16_t width;
    std::uint16_t height;
    std::uint16_t mode; // 0: refused
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of ModeCase. std::hex comes after the two sizes and so changes the mode alone: ModeCase{1025,
// 768, 0} prints as "1025x768 -> 0".
void PrintTo(const ModeCase& c, std::ostream* out) {
    *out << c.width << "x" << c.height << " -> " << std::hex << c.mode;
}

class ModeChoice : public testing::TestWithParam<ModeCase> {};

TEST_P(ModeChoice, SmallestModeThatHoldsBothSides) {
    const ModeCase& c = GetParam();
    Framebuffer framebuffer;
    ImageDrawer drawer(framebuffer);
    // A mode of 0 in the case stands for a refusal, so the expected return value is derived from
    // it.
    EXPECT_EQ(drawer.chooseAndSetMode(c.width, c.height), c.mode != 0);
    if (c.mode != 0) {
        EXPECT_EQ(framebuffer.mode(), c.mode);
    } else {
        // A refused size must leave the device as it was, still without a graphics mode.
        EXPECT_FALSE(framebuffer.graphicsMode());
    }
}

// The sizes sit on both sides of each limit: 320x200 fits the smallest mode, while 321 columns or
// 201 rows need the next one. 300x400 is narrow enough for mode 13h but too tall, so width alone
// cannot decide. 0x0 still gets the smallest mode, and 65535 is the largest width the 16-bit field
// can hold.
INSTANTIATE_TEST_SUITE_P(
    Viewer, ModeChoice,
    testing::Values(ModeCase{320, 200, kMode13h}, ModeCase{0, 0, kMode13h},
                    ModeCase{321, 200, kVesa640x480}, ModeCase{320, 201, kVesa640x480},
                    ModeCase{300, 400, kVesa640x480}, ModeCase{640, 480, kVesa640x480},
                    ModeCase{641, 480, kVesa800x600}, ModeCase{640, 481, kVesa800x600},
                    ModeCase{800, 601, kVesa1024x768}, ModeCase{1024, 768, kVesa1024x768},
                    ModeCase{1025, 768, 0}, ModeCase{1024, 769, 0}, ModeCase{65535, 10, 0}));

TEST(Viewer, ModeChoiceWithoutTheNeededVesaSupport) {
    VideoConfig absent;
    absent.vbePresent = false;
    Framebuffer noVbe(absent);
    ImageDrawer drawer(noVbe);
    EXPECT_TRUE(drawer.chooseAndSetMode(320, 200)) << "mode 13h needs no VBE";
    EXPECT_FALSE(ImageDrawer(noVbe).chooseAndSetMode(640, 480));

    VideoConfig limited;
    // 1024x768 is left out, so 800x601, one row too tall for 800x600, has no mode to go to.
    limited.vesaModes = {kVesa640x480, kVesa800x600};
    Framebuffer card(limited);
    ImageDrawer limitedDrawer(card);
    EXPECT_FALSE(limitedDrawer.chooseAndSetMode(800, 601));
    EXPECT_FALSE(card.graphicsMode());
    // A refusal does not spoil the drawer: the same object then sets a mode the card does have.
    EXPECT_TRUE(limitedDrawer.chooseAndSetMode(800, 600));
}

class DrawImage : public testing::Test {
  protected:
    // Call this before draw. The file is written first, so it exists when the engine takes the
    // fixture and its path.
    void write(const ResourceFixture& fixture) {
        fixture.write(path);
        engine.take(fixture, path);
    }
    /// Draws the image whose block starts at `offset`.
    ShowResult draw(ImageDrawer& drawer, std::uint32_t offset) {
        return drawer.drawImage(engine.archive, engine.rowAt(offset));
    }

    // Declared before path, whose initialiser calls dir.file; members are initialised in the order
    // of their declaration.
    TempDir dir;
    std::string path = dir.file("art.res");
    FixtureEngine engine;
};

TEST_F(DrawImage, SmallImageInTheTopLeftCornerOfMode13h) {
    ResourceFixture fixture;
    fixture.fillDistinctPalettes();
    // The 5x5 image comes first so that the one drawn does not start at the first block: an
    // ignored offset would show up as wrong pixels.
    fixture.images.push_back(patternImage("A", 5, 5, 1));
    fixture.images.push_back(patternImage("TEN", 10, 10, 1));
    fixture.images.back().paletteNumber = 3;
    write(fixture);
    Framebuffer framebuffer;
    ImageDrawer drawer(framebuffer);

    ASSERT_EQ(draw(drawer, fixture.offsetOf(1)), ShowResult::Shown);

    EXPECT_EQ(framebuffer.mode(), kMode13h);
    const auto pixels = fixture.pixelsOf(1);
    const auto frame = framebuffer.frame();
    ASSERT_EQ(frame.size(), 64000u);
    // The whole frame is compared, not just the image, so stray writes are caught too. Image rows
    // are 10 bytes apart and frame rows 320: pixel (3,2) is pixels[23] and must land at
    // frame[643].
    for (std::size_t y = 0; y < 200; ++y)
        for (std::size_t x = 0; x < 320; ++x) {
            const std::uint8_t expected = (x < 10 && y < 10) ? pixels[y * 10 + x] : 0;
            ASSERT_EQ(frame[y * 320 + x], expected) << x << "," << y;
        }
    // The registers hold the palette bytes as they are in the file, with no widening to eight
    // bits.
    for (std::size_t i = 0; i < kPaletteBytes; ++i)
        ASSERT_EQ(framebuffer.palette()[i], fixture.palettes[3][i]) << i;
}

TEST_F(DrawImage, VesaImageRowsUseTheModeWidth) {
    ResourceFixture fixture;
    // Wider than 320 and taller than 200, so mode 13h is ruled out, yet smaller than 640x480,
    // which leaves a border to check.
    fixture.images.push_back(patternImage("WIDE", 330, 210, 1));
    write(fixture);
    Framebuffer framebuffer;
    ImageDrawer drawer(framebuffer);

    ASSERT_EQ(draw(drawer, fixture.offsetOf(0)), ShowResult::Shown);

    ASSERT_EQ(framebuffer.mode(), kVesa640x480);
    const auto pixels = fixture.pixelsOf(0);
    const auto frame = framebuffer.frame();
    // The image's second row starts at pixels[330] but belongs at frame[640]. Copying the pixels
    // in one run would put it at frame[330], right behind the first row.
    for (std::size_t y = 0; y < 210; ++y)
        for (std::size_t x = 0; x < 330; ++x)
            ASSERT_EQ(frame[y * 640 + x], pixels[y * 330 + x]) << x << "," << y;
    EXPECT_EQ(frame[330], 0) << "right of the image";
    EXPECT_EQ(frame[210 * 640], 0) << "below the image";
}

TEST_F(DrawImage, ABlockTheFileDoesNotHoldIsRefusedBeforeAnyModeSwitch) {
    struct Case {
        const char* what;
        std::uint16_t rowPadding;
        std::uintmax_t keptPixels; // of the 32
        std::int64_t pixelCount = -1;
    };
    // The first three cases shorten the file. The last three keep all 32 pixels of the 8x4 image
    // and spoil a header field instead, so the size of the file alone cannot explain their
    // refusal.
    for (const Case& c : {Case{"pixels cut by the end of the file", 0, 11},
                          Case{"last pixel missing", 0, 31}, Case{"header cut", 0, 0},
                          Case{"row padding 4", 4, 32}, Case{"row padding 65535", 65535, 32},
                          Case{"pixel count not width x height", 0, 32, 33}}) {
        SCOPED_TRACE(c.what);
        ResourceFixture fixture;
        fixture.images.push_back(patternImage("CUT", 8, 4, 1));
        fixture.images.back().rowPadding = c.rowPadding;
        fixture.images.back().pixelCountOverride = c.pixelCount;
        write(fixture);
        // Zero kept pixels selects the case of the cut header, where 20 bytes of it remain; the
        // other cases keep it whole.
        const std::uintmax_t header = c.keptPixels == 0 ? 20 : ImageHeader::kSize;
        // The length counts from the start of the block: for the missing last pixel, the file ends
        // 31 bytes after the header.
        std::filesystem::resize_file(path, fixture.offsetOf(0) + header + c.keptPixels);
        // The stamp has to be taken after the cut; an earlier one would describe the file at its
        // full length.
        engine.archive.stamp = pathStamp(path); // loaded cut so
        Framebuffer framebuffer;
        ImageDrawer drawer(framebuffer);
        EXPECT_EQ(draw(drawer, fixture.offsetOf(0)), ShowResult::Unreadable);
        EXPECT_FALSE(framebuffer.graphicsMode());
    }
}

TEST_F(DrawImage, RefusedBeforeAnyModeSwitch) {
    struct Case {
        const char* what;
        std::uint16_t width;
        std::uint16_t height;
        std::uint16_t palette;
        ShowResult result;
    };
    // Each case has one fault. The bad palettes come with a 4x4 image that fits mode 13h, and the
    // bad sizes, one past 1024 or 768, with palette 0. The results differ so that a caller can
    // tell bad data from a missing mode.
    for (const Case& c : {Case{"palette 10", 4, 4, 10, ShowResult::Unreadable},
                          Case{"palette 255", 4, 4, 255, ShowResult::Unreadable},
                          Case{"too wide", 1025, 1, 0, ShowResult::NoMode},
                          Case{"too tall", 1, 769, 0, ShowResult::NoMode}}) {
        ResourceFixture fixture;
        fixture.images.push_back(patternImage("BAD", c.width, c.height, 1));
        fixture.images.back().paletteNumber = c.palette;
        write(fixture);
        Framebuffer framebuffer;
        ImageDrawer drawer(framebuffer);
        EXPECT_EQ(draw(drawer, fixture.offsetOf(0)), c.result) << c.what;
        EXPECT_FALSE(framebuffer.graphicsMode()) << c.what;
    }
}

TEST_F(DrawImage, PaletteNumberUsesItsLowByte) {
    ResourceFixture fixture;
    // With equal palettes, loading the wrong one would go unnoticed.
    fixture.fillDistinctPalettes();
    fixture.images.push_back(patternImage("HIGH", 4, 4, 1));
    // 0x0102 is 258, far past the last palette; its low byte is 2, so palettes[2] is expected.
    fixture.images.back().paletteNumber = 0x0102;
    write(fixture);
    Framebuffer framebuffer;
    ImageDrawer drawer(framebuffer);
    ASSERT_EQ(draw(drawer, fixture.offsetOf(0)), ShowResult::Shown);
    for (std::size_t i = 0; i < kPaletteBytes; ++i)
        ASSERT_EQ(framebuffer.palette()[i], fixture.palettes[2][i]) << i;
}

TEST_F(DrawImage, TheFileNameMayDifferInLetterCase) {
    ResourceFixture fixture;
    fixture.images.push_back(patternImage("A", 5, 5, 1));
    fixture.write(dir.file("ART.RES"));
    // The bare name given to load is resolved against the current directory, so the change has to
    // come before it.
    test::ScopedChdir inside(dir.path());
    ASSERT_EQ(engine.load("art.res"), 1);
    Framebuffer framebuffer;
    ImageDrawer drawer(framebuffer);
    ASSERT_EQ(drawer.drawImage(engine.archive, engine.archive.rows[0]), ShowResult::Shown);
}

TEST_F(DrawImage, MissingFileFails) {
    Framebuffer framebuffer;
    ImageDrawer drawer(framebuffer);
    // The path is set by hand and write is not called, so there is no file to open.
    engine.archive.path = dir.file("gone.res");
    EXPECT_EQ(draw(drawer, kHeadSize), ShowResult::CannotOpen);
    EXPECT_FALSE(framebuffer.graphicsMode());
}

TEST(Viewer, PaletteLoadReplacesTheModeDefaultsAndKeepsSixBits) {
    Framebuffer framebuffer;
    ImageDrawer drawer(framebuffer);
    Archive archive;
    // i % 64 keeps each byte within six bits, 0 to 63, so the registers must return it unchanged.
    for (std::size_t i = 0; i < kPaletteBytes; ++i)
        archive.palettes[9][i] = static_cast<std::uint8_t>(i % 64);
    ASSERT_TRUE(drawer.chooseAndSetMode(10, 10));
    // Byte 45 is the red part of colour 15. It is nonzero before loadPalette runs, which shows why
    // the palette must be loaded after the mode switch: the other way round, the defaults would
    // overwrite it.
    ASSERT_NE(framebuffer.palette()[3 * 15], 0) << "the mode switch loads a default palette";
    drawer.loadPalette(archive, 9);
    for (std::size_t i = 0; i < kPaletteBytes; ++i)
        ASSERT_EQ(framebuffer.palette()[i], i % 64) << i;
}

} // namespace
} // namespace pixva
