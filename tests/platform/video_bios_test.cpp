// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated video BIOS as a caller of interrupt 10h sees it: register results, the blocks
// written to ES:DI, the window at A000h and the colour registers.

#include "platform/video/frame_image.hpp"
#include "platform/video/video_bios.hpp"
#include "platform/video/video_environment.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include <array>

namespace pixva {
namespace {

// Calls the emulated video BIOS as a program would, with registers in and registers out, and
// checks the bytes it writes. vbeCall passes a block or colour table as the caller's memory; AX
// returns 0x004F for success, 0x014F for failure and 0x034F for a call not possible in the current
// mode. A graphics mode has to be set before the window or frame can be used: window() is the
// movable 64 KB view and frame() the visible pixels. Fields of two bytes are little-endian, and
// word joins them.
std::uint16_t word(std::span<const std::uint8_t> block, std::size_t at) {
    return static_cast<std::uint16_t>(block[at] | (block[at + 1] << 8));
}

// Hands back the registers after the call, so a test can check the status in AX or a result in DX.
Registers vbeCall(VideoBios& bios, std::uint16_t ax, std::span<std::uint8_t> buffer = {},
                  std::uint16_t bx = 0, std::uint16_t cx = 0, std::uint16_t dx = 0) {
    Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    bios.int10(r, buffer);
    return r;
}

struct ModeInfoCase {
    std::uint16_t mode;
    std::uint16_t width;
    std::uint16_t height;
};

void PrintTo(const ModeInfoCase& c, std::ostream* out) {
    *out << "mode " << std::hex << c.mode;
}

class ModeInformation : public testing::TestWithParam<ModeInfoCase> {};

TEST_P(ModeInformation, FieldsAtTheirStandardOffsets) {
    const ModeInfoCase& c = GetParam();
    VideoConfig config;
    // A granularity unlike the window size of 64 KB shows if the two fields are swapped.
    config.winGranularityKb = 4;
    VideoBios bios(config);
    std::array<std::uint8_t, kVbeBlockBytes> block{};
    // Filled with a value other than 0, so the zero found at byte 255 must have been written by
    // the call.
    block.fill(0xCC);
    const Registers r = vbeCall(bios, 0x4F01, block, 0, c.mode);
    ASSERT_EQ(r.ax, 0x004F);
    EXPECT_EQ(word(block, 0) & 0x19, 0x19) << "supported, colour, graphics";
    EXPECT_EQ(block[2] & 0x07, 0x07) << "window A readable and writable";
    EXPECT_EQ(word(block, 4), 4) << "WinGranularity";
    EXPECT_EQ(word(block, 6), 64) << "WinSize";
    EXPECT_EQ(word(block, 8), 0xA000) << "WinASegment";
    EXPECT_EQ(word(block, 16), c.width) << "BytesPerScanLine";
    EXPECT_EQ(word(block, 18), c.width) << "XResolution";
    EXPECT_EQ(word(block, 20), c.height) << "YResolution";
    EXPECT_EQ(block[24], 1) << "planes";
    EXPECT_EQ(block[25], 8) << "bits per pixel";
    EXPECT_EQ(block[27], 4) << "packed pixel";
    EXPECT_EQ(block[255], 0) << "the whole block is written";
}

INSTANTIATE_TEST_SUITE_P(Video, ModeInformation,
                         testing::Values(ModeInfoCase{kVesa640x480, 640, 480},
                                         ModeInfoCase{kVesa800x600, 800, 600},
                                         ModeInfoCase{kVesa1024x768, 1024, 768}));

TEST(VideoBios, ControllerBlockListsTheOfferedModes) {
    VideoConfig config;
    // Leaving out 800 x 600 shows that the list follows the configuration and is not fixed.
    config.vesaModes = {kVesa640x480, kVesa1024x768};
    VideoBios bios(config);
    std::array<std::uint8_t, kVbeBlockBytes> block{};
    Registers r;
    r.ax = 0x4F00;
    r.es = 0x2000;
    r.di = 0;
    bios.int10(r, block);
    ASSERT_EQ(r.ax, 0x004F);
    EXPECT_EQ(std::string(block.begin(), block.begin() + 4), "VESA");
    EXPECT_GE(word(block, 4), 0x0102) << "version";
    EXPECT_EQ(word(block, 16), 0x2000) << "mode list segment is the caller's";
    // The offset serves as an index into block because DI was 0. The check after it leaves room
    // for two modes and the end mark, two bytes each.
    const std::size_t list = word(block, 14);
    ASSERT_LT(list + 6, block.size());
    EXPECT_EQ(word(block, list), kVesa640x480);
    EXPECT_EQ(word(block, list + 2), kVesa1024x768);
    EXPECT_EQ(word(block, list + 4), 0xFFFF);
}

TEST(VideoBios, FailuresAsTheStatusByteReportsThem) {
    VideoConfig absent;
    absent.vbePresent = false;
    VideoBios none(absent);
    std::array<std::uint8_t, kVbeBlockBytes> block{};
    EXPECT_EQ(vbeCall(none, 0x4F00, block).ax, 0x4F00) << "no VBE: AX comes back unchanged";
    EXPECT_EQ(block[0], 0);

    VideoConfig limited = videoConfigFrom(nullptr, "101,103");
    VideoBios card(limited);
    EXPECT_EQ(vbeCall(card, 0x4F01, block, 0, kVesa1024x768).ax, 0x014F);
    EXPECT_EQ(vbeCall(card, 0x4F02, {}, kVesa1024x768).ax, 0x014F);
    // A refused switch leaves the mode alone; the window call after it depends on still being in
    // text mode.
    EXPECT_FALSE(card.graphicsMode());
    EXPECT_EQ(vbeCall(card, 0x4F05, {}, 0, 0, 1).ax, 0x034F) << "no window in text mode";
}

TEST(VideoBios, ModeSwitchClearsTheFrameUnlessBit15IsSet) {
    VideoBios bios;
    ASSERT_EQ(vbeCall(bios, 0x4F02, {}, kVesa640x480).ax, 0x004F);
    ASSERT_EQ(bios.frame().size(), 640u * 480u);
    bios.window()[100] = 9;
    // Bit 15 asks for the switch without clearing, so the 9 written through the window survives.
    // The same call without the bit wipes it.
    ASSERT_EQ(vbeCall(bios, 0x4F02, {}, kVesa640x480 | 0x8000).ax, 0x004F);
    EXPECT_EQ(bios.frame()[100], 9);
    ASSERT_EQ(vbeCall(bios, 0x4F02, {}, kVesa640x480).ax, 0x004F);
    EXPECT_EQ(bios.frame()[100], 0);
}

TEST(VideoBios, WindowPositionSelectsTheVideoMemoryBehindA000h) {
    VideoConfig config;
    config.winGranularityKb = 4;
    VideoBios bios(config);
    ASSERT_EQ(vbeCall(bios, 0x4F02, {}, kVesa1024x768).ax, 0x004F);
    // Position 17 in steps of 4 KB starts at byte 69632, so window byte 5 is frame byte 69637.
    ASSERT_EQ(vbeCall(bios, 0x4F05, {}, 0, 0, 17).ax, 0x004F);
    bios.window()[5] = 42;
    EXPECT_EQ(bios.frame()[17 * 4096 + 5], 42);
    const Registers get = vbeCall(bios, 0x4F05, {}, 0x0100);
    EXPECT_EQ(get.dx, 17);
    EXPECT_EQ(vbeCall(bios, 0x4F05, {}, 1, 0, 0).ax, 0x014F) << "there is no window B";
    // 256 * 4096 is 1048576, one past the last byte of 1 MB. Refused calls keep the old position,
    // 17.
    EXPECT_EQ(vbeCall(bios, 0x4F05, {}, 0, 0, 256).ax, 0x014F) << "past the 1 MB of memory";
    EXPECT_EQ(bios.windowPosition(), 17);
    EXPECT_EQ(bios.window().size(), 64u * 1024u);
}

TEST(VideoBios, Mode13hFrameIsTheWindowItself) {
    VideoBios bios;
    Registers r;
    r.ax = 0x0013;
    bios.int10(r);
    ASSERT_EQ(bios.mode(), kMode13h);
    ASSERT_EQ(bios.frame().size(), 64000u);
    // Row 199, column 319 is offset 63999, the last pixel, so the whole picture fits in one window
    // without moving it.
    bios.window()[199 * 320 + 319] = 7;
    EXPECT_EQ(bios.frame()[63999], 7);
    r.ax = 0x0003;
    bios.int10(r);
    EXPECT_FALSE(bios.graphicsMode());
    EXPECT_TRUE(bios.frame().empty());
}

TEST(VideoBios, ColourRegistersTakeSixBitsFromTheTableAtESDX) {
    VideoBios bios;
    std::array<std::uint8_t, 3 * 256 + 10> table{};
    // Each byte equals its offset, cut to eight bits, so a colour read back tells where it came
    // from.
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<std::uint8_t>(i);
    // Registers 250 to 255 from DX = 10; the count of 10 stops at the last register.
    vbeCall(bios, 0x1012, table, 250, 10, 10);
    // Register 250 starts at table byte 10. Blue of register 255 lies five registers and two bytes
    // further, at 10 + 17 = 27.
    EXPECT_EQ(bios.palette()[3 * 250], 10 & 0x3F);
    EXPECT_EQ(bios.palette()[3 * 255 + 2], (10 + 17) & 0x3F);
    EXPECT_EQ(bios.palette()[3 * 249], 0) << "below BX untouched";

    // A table shorter than the count loads only the registers it holds.
    std::array<std::uint8_t, 6> shortTable{63, 62, 61, 60, 59, 58};
    // Six bytes hold two registers, though 256 are asked for; reading on would run past the table.
    vbeCall(bios, 0x1012, shortTable, 0, 256, 0);
    EXPECT_EQ(bios.palette()[0], 63);
    EXPECT_EQ(bios.palette()[5], 58);
    EXPECT_EQ(bios.palette()[7], 0x2A) << "register 2 keeps its value";
}

TEST(VideoBios, FrameImageWidensSixBitColours) {
    VideoBios bios;
    Registers r;
    r.ax = 0x0013;
    bios.int10(r);
    std::array<std::uint8_t, 6> table{63, 32, 0, 1, 2, 3};
    vbeCall(bios, 0x1012, table, 0, 2, 0);
    bios.window()[1] = 1;
    const FrameImage image = captureFrame(bios);
    ASSERT_EQ(image.rgb.size(), 64000u * 3);
    // The full range is used: 63 becomes 255, where a plain shift by two would stop at 252, and 32
    // becomes 130, not 128.
    EXPECT_EQ(image.rgb[0], 255);
    EXPECT_EQ(image.rgb[1], 130);
    EXPECT_EQ(image.rgb[2], 0);
    EXPECT_EQ(image.rgb[3], 4);
    EXPECT_EQ(image.rgb[5], 12);
    EXPECT_EQ(image.background, (std::array<std::uint8_t, 3>{255, 130, 0}));
}

TEST(VideoEnvironment, SettingsFromTheVariables) {
    EXPECT_TRUE(videoConfigFrom(nullptr, nullptr).vbePresent);
    EXPECT_EQ(videoConfigFrom(nullptr, nullptr).vesaModes.size(), 3u);
    EXPECT_FALSE(videoConfigFrom("absent", nullptr).vbePresent);
    EXPECT_TRUE(videoConfigFrom("present", nullptr).vbePresent);
    EXPECT_EQ(videoConfigFrom(nullptr, "101,103").vesaModes,
              (std::vector<std::uint16_t>{0x101, 0x103}));
    // Numbers are hexadecimal with or without 0x, separated by commas or spaces. An unreadable
    // item such as zz is skipped without ending the list.
    EXPECT_EQ(videoConfigFrom(nullptr, "0x105 zz,,101").vesaModes,
              (std::vector<std::uint16_t>{0x105, 0x101}));
    EXPECT_TRUE(videoConfigFrom(nullptr, "").vesaModes.empty());
}

} // namespace
} // namespace pixva
