// SPDX-License-Identifier: GPL-3.0-or-later
// The video device as the image display uses it: which modes it sets, where rows land, the
// colour registers, the frame as a monitor would see it, and the settings from the environment.

#include "platform/video/frame_image.hpp"
#include "platform/video/framebuffer.hpp"
#include "platform/video/video_environment.hpp"

#include <gtest/gtest.h>

#include <array>
#include <ostream>

namespace pixva {
namespace {

// Drives a Framebuffer through mode switches, row writes and palette loads, and reads back its
// mode, size, pixels and colour registers. The tests that write rows set a graphics mode first,
// since the mode gives the frame its size and a successful switch resets pixels and colours.
// captureFrame() joins pixels and registers into an RGB image, and videoConfigFrom() turns two
// settings strings into the configuration that decides which modes can be set.
struct ModeCase {
    const char* what;
    VideoConfig config;
    std::uint16_t mode;
    bool set;
    std::uint16_t width;
    std::uint16_t height;
};

// GoogleTest finds this overload through the namespace of ModeCase, so a failing case prints its
// label instead of its raw bytes.
void PrintTo(const ModeCase& c, std::ostream* out) {
    *out << c.what;
}

VideoConfig withoutVbe() {
    VideoConfig config;
    config.vbePresent = false;
    return config;
}

class ModeSwitch : public testing::TestWithParam<ModeCase> {};

TEST_P(ModeSwitch, SetsOnlyWhatTheCardOffers) {
    const ModeCase& c = GetParam();
    Framebuffer framebuffer(c.config);
    EXPECT_EQ(framebuffer.setMode(c.mode), c.set);
    // A refused switch on a new framebuffer leaves it in text mode, where it started.
    EXPECT_EQ(framebuffer.mode(), c.set ? c.mode : kModeText);
    EXPECT_EQ(framebuffer.width(), c.width);
    EXPECT_EQ(framebuffer.height(), c.height);
    // One byte per pixel: 64000 for mode 13h, and 0 for text mode and the refused cases.
    EXPECT_EQ(framebuffer.frame().size(), std::size_t{c.width} * c.height);
}

INSTANTIATE_TEST_SUITE_P(
    Video, ModeSwitch,
    testing::Values(ModeCase{"mode 13h", {}, kMode13h, true, 320, 200},
                    ModeCase{"640x480", {}, kVesa640x480, true, 640, 480},
                    ModeCase{"800x600", {}, kVesa800x600, true, 800, 600},
                    ModeCase{"1024x768", {}, kVesa1024x768, true, 1024, 768},
                    ModeCase{"text mode", {}, kModeText, true, 0, 0},
                    ModeCase{"an unknown number", {}, 0x107, false, 0, 0},
                    ModeCase{"mode 13h without VBE", withoutVbe(), kMode13h, true, 320, 200},
                    ModeCase{"a VESA mode without VBE", withoutVbe(), kVesa640x480, false, 0, 0},
                    ModeCase{"a mode left out of the list", videoConfigFrom(nullptr, "101,103"),
                             kVesa1024x768, false, 0, 0}),
    [](const testing::TestParamInfo<ModeCase>& param) {
        // GoogleTest accepts only letters, digits and underscores in these names, so the index
        // stands in for labels that contain spaces.
        return "case" + std::to_string(param.index);
    });

TEST(Framebuffer, RefusedModeKeepsTheFrame) {
    Framebuffer framebuffer(videoConfigFrom(nullptr, "101"));
    ASSERT_TRUE(framebuffer.setMode(kVesa640x480));
    // A value other than 0, so that a frame cleared by the refused switch would show.
    const std::array<std::uint8_t, 1> pixel{9};
    framebuffer.putRow(3, pixel);
    EXPECT_FALSE(framebuffer.setMode(kVesa800x600));
    EXPECT_EQ(framebuffer.mode(), kVesa640x480);
    EXPECT_EQ(framebuffer.frame()[3 * 640], 9);
}

TEST(Framebuffer, RowsLandAtTheirLineAndAreClippedToTheFrame) {
    Framebuffer framebuffer;
    ASSERT_TRUE(framebuffer.setMode(kMode13h));
    std::array<std::uint8_t, 400> wide{};
    // Column i holds i + 1 cut to eight bits, so the last visible column, 319, holds 320 & 0xFF =
    // 64.
    for (std::size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<std::uint8_t>(i + 1);
    framebuffer.putRow(199, wide); // the last line: wider than the mode
    framebuffer.putRow(200, wide); // below the frame: dropped
    const std::array<std::uint8_t, 3> narrow{7, 8, 9};
    framebuffer.putRow(0, narrow);
    const auto frame = framebuffer.frame();
    EXPECT_EQ(frame[0], 7);
    EXPECT_EQ(frame[2], 9);
    EXPECT_EQ(frame[3], 0) << "right of a short row";
    EXPECT_EQ(frame[199 * 320], 1);
    EXPECT_EQ(frame[199 * 320 + 319], 320 & 0xFF);
    EXPECT_EQ(frame[198 * 320 + 319], 0) << "no row spills into the line above";
}

TEST(Framebuffer, ModeSwitchClearsTheFrameAndLoadsThePowerOnColours) {
    Framebuffer framebuffer;
    ASSERT_TRUE(framebuffer.setMode(kVesa640x480));
    const std::array<std::uint8_t, 2> pixels{5, 6};
    framebuffer.putRow(10, pixels);
    const std::array<std::uint8_t, 3> red{63, 0, 0};
    framebuffer.loadPalette(15, red);
    // Setting the mode that is already active still counts as a switch and resets everything.
    ASSERT_TRUE(framebuffer.setMode(kVesa640x480));
    EXPECT_EQ(framebuffer.frame()[10 * 640], 0);
    // Looks at green, since red is 63 in both the loaded red and the power-on white and would
    // prove nothing.
    EXPECT_EQ(framebuffer.palette()[3 * 15 + 1], 63) << "register 15 is white again";
    EXPECT_TRUE(framebuffer.setMode(kModeText));
    EXPECT_FALSE(framebuffer.graphicsMode());
    EXPECT_TRUE(framebuffer.frame().empty());
}

TEST(Framebuffer, ColourRegistersTakeSixBitsAsFarAsTableAndRegistersReach) {
    Framebuffer framebuffer;
    std::array<std::uint8_t, 3 * 10> table{};
    // The top two bits are set in each entry to show that they are dropped: entry 17 is 0xD1 and
    // arrives as 17, the blue of register 255.
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<std::uint8_t>(0xC0 + i);
    // From register 250 on: six registers, the rest of the table is dropped.
    framebuffer.loadPalette(250, table);
    EXPECT_EQ(framebuffer.palette()[3 * 250], 0);
    EXPECT_EQ(framebuffer.palette()[3 * 255 + 2], 17);
    EXPECT_EQ(framebuffer.palette()[3 * 249], 0) << "below the first untouched";

    // A table that ends inside a register loads only the whole ones.
    const std::array<std::uint8_t, 5> shortTable{63, 62, 61, 60, 59};
    framebuffer.loadPalette(0, shortTable);
    EXPECT_EQ(framebuffer.palette()[0], 63);
    EXPECT_EQ(framebuffer.palette()[2], 61);
    // Five bytes fill register 0 and leave 60 and 59 over; had they been loaded, this would read
    // 60.
    EXPECT_EQ(framebuffer.palette()[3], 0) << "register 1 keeps its power-on red";
    EXPECT_EQ(framebuffer.palette()[5], 0x2A);
}

TEST(Framebuffer, FrameImageWidensSixBitColours) {
    Framebuffer framebuffer;
    ASSERT_TRUE(framebuffer.setMode(kMode13h));
    const std::array<std::uint8_t, 6> table{63, 32, 0, 1, 2, 3};
    framebuffer.loadPalette(0, table);
    const std::array<std::uint8_t, 2> pixels{0, 1};
    framebuffer.putRow(0, pixels);
    const FrameImage image = captureFrame(framebuffer);
    ASSERT_EQ(image.rgb.size(), 64000u * 3);
    EXPECT_EQ(image.rgb[0], 255);
    // The widening reaches the full range: 63 becomes 255 and 32 becomes 130, where a plain shift
    // by two bits would give 252 and 128.
    EXPECT_EQ(image.rgb[1], 130);
    EXPECT_EQ(image.rgb[2], 0);
    EXPECT_EQ(image.rgb[3], 4);
    EXPECT_EQ(image.rgb[5], 12);
    // The background is the colour of register 0, widened in the same way as the pixels.
    EXPECT_EQ(image.background, (std::array<std::uint8_t, 3>{255, 130, 0}));
}

TEST(VideoEnvironment, SettingsFromTheVariables) {
    EXPECT_TRUE(videoConfigFrom(nullptr, nullptr).vbePresent);
    // With no list given, the three VESA modes of the default configuration remain.
    EXPECT_EQ(videoConfigFrom(nullptr, nullptr).vesaModes.size(), 3u);
    EXPECT_FALSE(videoConfigFrom("absent", nullptr).vbePresent);
    EXPECT_TRUE(videoConfigFrom("present", nullptr).vbePresent);
    EXPECT_EQ(videoConfigFrom(nullptr, "101,103").vesaModes,
              (std::vector<std::uint16_t>{0x101, 0x103}));
    // Numbers are hexadecimal with or without 0x, separated by blanks or commas. The unreadable zz
    // and the empty entry are skipped without ending the list, and the order is kept.
    EXPECT_EQ(videoConfigFrom(nullptr, "0x105 zz,,101").vesaModes,
              (std::vector<std::uint16_t>{0x105, 0x101}));
    EXPECT_TRUE(videoConfigFrom(nullptr, "").vesaModes.empty());
}

} // namespace
} // namespace pixva
