// SPDX-License-Identifier: GPL-3.0-or-later
// The bank arithmetic of the VESA layer against the emulated card: where each pixel lands in
// video memory and which window calls it costs.

#include "platform/video/video_bios.hpp"
#include "viewer/vesa.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include <vector>

namespace pixva {
namespace {

// Draws pixels through VesaAccess on an emulated VideoBios and compares the result with linear
// addresses worked out by hand. A parameterised test sets the mode, draws the pixels of one table
// row and then checks the window call count, the window position, the bank and the colour, both in
// the frame and through the window. Separate tests cover refused modes, unusable window geometry,
// an absent BIOS and the bank forgotten on a mode switch. Each test builds its own card, so no
// state passes between them.
struct Pixel {
    std::uint16_t x;
    std::uint16_t y;
};

// With 1024 bytes per row, pixel (0,64) is byte 65536. A 64 KB window has it in bank 1 at offset
// 0; a 32 KB window has it in bank 2, which 16 KB steps reach at position 2 * 32 / 16 = 4.
struct BankCase {
    const char* what;
    std::uint16_t granularityKb;
    std::uint16_t windowKb;
    std::vector<Pixel> pixels; // drawn in order; the last one is checked
    std::size_t windowCalls;
    std::uint16_t finalPosition; // in granularity units
    std::uint16_t finalBank;
    std::uint32_t lastOffset; // inside the window
};

// GoogleTest finds this by argument-dependent lookup, so a failing case is reported by its
// description.
void PrintTo(const BankCase& c, std::ostream* out) {
    *out << c.what;
}

class BankArithmetic : public testing::TestWithParam<BankCase> {};

TEST_P(BankArithmetic, PixelLandsAtItsLinearAddress) {
    const BankCase& c = GetParam();
    VideoConfig config;
    config.winGranularityKb = c.granularityKb;
    config.winSizeKb = c.windowKb;
    VideoBios bios(config);
    VesaAccess vesa(bios);
    ASSERT_EQ(vesa.setMode(kVesa1024x768), kVbeOk);
    ASSERT_EQ(vesa.currentBank(), kNoBank);
    // Only the difference is compared, so window calls made by the mode switch itself do not count
    // against the pixels.
    const std::size_t movesBefore = bios.windowMoves();

    // Starts at 1 because a fresh screen holds 0, so a lost write cannot pass. The loop leaves it
    // one past the last colour drawn, hence the colour - 1 below.
    std::uint8_t colour = 1;
    for (const Pixel& p : c.pixels)
        vesa.putPixel(p.x, p.y, colour++);

    EXPECT_EQ(bios.windowMoves() - movesBefore, c.windowCalls);
    EXPECT_EQ(bios.windowPosition(), c.finalPosition);
    EXPECT_EQ(vesa.currentBank(), c.finalBank);
    const Pixel last = c.pixels.back();
    const std::uint32_t address = std::uint32_t{last.y} * 1024 + last.x;
    EXPECT_EQ(bios.frame()[address], static_cast<std::uint8_t>(colour - 1));
    EXPECT_EQ(bios.window()[c.lastOffset], static_cast<std::uint8_t>(colour - 1));
}

INSTANTIATE_TEST_SUITE_P(
    Vesa, BankArithmetic,
    testing::Values(
        BankCase{"first pixel after a switch positions the window", 64, 64, {{0, 0}}, 1, 0, 0, 0},
        BankCase{"pixel (0,64) opens bank 1", 64, 64, {{0, 64}}, 1, 1, 1, 0},
        BankCase{"last pixel of row 63 ends bank 0", 64, 64, {{1023, 63}}, 1, 0, 0, 65535},
        BankCase{"4 KB steps: bank 1 is position 16", 4, 64, {{0, 64}}, 1, 16, 1, 0},
        BankCase{"two pixels of one bank, one call",
                 64,
                 64,
                 {{5, 1}, {1000, 60}},
                 1,
                 0,
                 0,
                 60 * 1024 + 1000},
        BankCase{
            "row 63 to row 64 crosses once", 64, 64, {{1023, 63}, {0, 64}, {1, 64}}, 2, 1, 1, 1},
        BankCase{"32 KB window, 16 KB steps", 16, 32, {{0, 64}}, 1, 4, 2, 0}),
    [](const testing::TestParamInfo<BankCase>& param) {
        // The index serves as the name because GoogleTest does not accept the blanks and
        // punctuation of `what` in test names.
        return "case" + std::to_string(param.index);
    });

TEST(Vesa, SetModeRefusesAModeTheCardDoesNotOffer) {
    VideoConfig config;
    config.vesaModes = {kVesa640x480};
    VideoBios bios(config);
    VesaAccess vesa(bios);
    EXPECT_NE(vesa.setMode(kVesa1024x768), kVbeOk);
    EXPECT_FALSE(bios.graphicsMode());
    // The same object is used again to show that a refusal does not block a later valid switch.
    EXPECT_EQ(vesa.setMode(kVesa640x480), kVbeOk);
    EXPECT_EQ(bios.mode(), kVesa640x480);
}

TEST(Vesa, WindowOfSizeOrStepZeroIsRefusedBeforeTheSwitch) {
    // Each pair is granularity, then size, with one of them zero.
    for (auto [granularity, size] : {std::pair{0, 64}, std::pair{64, 0}}) {
        VideoConfig config;
        config.winGranularityKb = static_cast<std::uint16_t>(granularity);
        config.winSizeKb = static_cast<std::uint16_t>(size);
        VideoBios bios(config);
        VesaAccess vesa(bios);
        EXPECT_NE(vesa.setMode(kVesa640x480), kVbeOk) << granularity << "/" << size;
        EXPECT_FALSE(bios.graphicsMode());
    }
}

TEST(Vesa, AbsentBiosFailsTheControllerQuery) {
    VideoConfig config;
    config.vbePresent = false;
    VideoBios bios(config);
    VesaAccess vesa(bios);
    EXPECT_NE(vesa.queryController(), kVbeOk);
    EXPECT_NE(vesa.setMode(kVesa640x480), kVbeOk);
    EXPECT_FALSE(bios.graphicsMode());
}

TEST(Vesa, EveryModeSwitchForgetsTheBank) {
    VideoBios bios;
    VesaAccess vesa(bios);
    ASSERT_EQ(vesa.setMode(kVesa800x600), kVbeOk);
    vesa.putPixel(0, 200, 7); // bank 2
    ASSERT_EQ(vesa.currentBank(), 2);
    ASSERT_EQ(vesa.setMode(kVesa800x600), kVbeOk);
    EXPECT_EQ(vesa.currentBank(), kNoBank);
    EXPECT_EQ(bios.frame()[200 * 800], 0) << "the switch clears video memory";
    // Bank 2 was open before the switch too. A remembered bank would make this pixel skip the
    // window call, so exactly one more move proves that it was forgotten.
    const std::size_t moves = bios.windowMoves();
    vesa.putPixel(0, 200, 7);
    EXPECT_EQ(bios.windowMoves(), moves + 1);
}

} // namespace
} // namespace pixva
