// SPDX-License-Identifier: GPL-3.0-or-later
// Frames cut from indexed and RGBA pictures: reading order, frames whose every pixel is
// transparent left out, bad requests refused before anything is cut.

#include "resource/frame_slicer.hpp"

#include <gtest/gtest.h>

namespace pixva::test {
namespace {

/// A 6 x 4 indexed picture of 3 x 2 frames of 2 x 2; pixel value = frame * 10 + place, and
/// frame 4 is all index 0, which the palette makes transparent.
Picture indexedSheet() {
    Picture p;
    p.width = 6;
    p.height = 4;
    p.indexed = true;
    p.palette.resize(60);
    p.paletteAlpha.assign(60, 255);
    p.paletteAlpha[0] = 0;
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 6; ++x) {
            const std::uint32_t frame = x / 2 + 3 * (y / 2), place = x % 2 + 2 * (y % 2);
            p.indices.push_back(static_cast<std::uint8_t>(frame == 4 ? 0 : frame * 10 + place));
        }
    return p;
}

TEST(FrameSlicer, CutsInReadingOrderAndLeavesOutTransparentFrames) {
    const SliceReport cut = slicePicture(indexedSheet(), *parseSliceSize("2x2"));
    ASSERT_EQ(cut.error, "");
    EXPECT_EQ(cut.skipped, 1u);
    ASSERT_EQ(cut.frames.size(), 5u);
    const int frames[] = {0, 1, 2, 3, 5};
    for (std::size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const Picture& f = cut.frames[k];
        EXPECT_EQ(f.width, 2u);
        EXPECT_EQ(f.height, 2u);
        EXPECT_TRUE(f.indexed);
        EXPECT_EQ(f.paletteAlpha, indexedSheet().paletteAlpha);
        const auto n = static_cast<std::uint8_t>(frames[k] * 10);
        EXPECT_EQ(f.indices, (std::vector<std::uint8_t>{n, static_cast<std::uint8_t>(n + 1),
                                                        static_cast<std::uint8_t>(n + 2),
                                                        static_cast<std::uint8_t>(n + 3)}));
    }
    // --frames cuts the width alone.
    const SliceReport strip = slicePicture(indexedSheet(), *parseFrameCount("3"));
    ASSERT_EQ(strip.error, "");
    ASSERT_EQ(strip.frames.size(), 3u);
    EXPECT_EQ(strip.frames[1].width, 2u);
    EXPECT_EQ(strip.frames[1].height, 4u);
}

TEST(FrameSlicer, AnRgbaFrameWithOneVisiblePixelIsKept) {
    Picture p;
    p.width = 4;
    p.height = 1;
    p.rgba.assign(16, 0);
    p.rgba[4 * 3 + 3] = 1; // the last pixel barely visible
    const SliceReport cut = slicePicture(p, *parseSliceSize("2x1"));
    ASSERT_EQ(cut.frames.size(), 1u);
    EXPECT_EQ(cut.skipped, 1u);
    EXPECT_EQ(cut.frames[0].rgba[4 + 3], 1);
}

TEST(FrameSlicer, ParsesOnlyWholeSizesAndCounts) {
    EXPECT_TRUE(parseSliceSize("16x16"));
    EXPECT_TRUE(parseSliceSize("65535x1"));
    for (const char* bad :
         {"", "16", "x16", "16x", "0x16", "16x0", "65536x1", "16X16", "1 x1", "-1x2", "2x2x2"})
        EXPECT_FALSE(parseSliceSize(bad)) << bad;
    EXPECT_EQ(parseFrameCount("500")->frameCount, 500u);
    for (const char* bad : {"", "0", "65536", "5a", "+5"})
        EXPECT_FALSE(parseFrameCount(bad)) << bad;
}

} // namespace
} // namespace pixva::test
