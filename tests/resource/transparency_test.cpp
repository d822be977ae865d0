// SPDX-License-Identifier: GPL-3.0-or-later
// Alpha made into transparent or opaque pixels, the transparent index kept free of opaque
// pixels, and 8-bit channels rounded to six bits.

#include "resource/colour_rounding.hpp"
#include "resource/transparency.hpp"

#include <gtest/gtest.h>

#include <numeric>

namespace pixva::test {
namespace {

// Checks the colour and alpha rules as pure functions, with small inputs whose results can be
// worked out by hand. Channels are rounded to six bits and also given as an 8-bit value that a
// division by 4 turns into the same six bits. An alpha threshold then splits pixels into
// transparent and opaque, blending partly transparent ones with a matte if there is one. For
// indexed pictures the same rule works on palette entries, and opaque pixels are moved off the
// index reserved for transparency.
TEST(ColourRounding, ChannelsGoToTheNearestSixBitValueAndTheBuildsDivisionKeepsIt) {
    struct Case {
        std::uint8_t in, six, written;
    };
    // 130 and 254 are 32 and 63 widened by 255 / 63; cutting would give 1 for 7 and 62 for 251.
    for (const Case c : {Case{0, 0, 0},
                         {1, 0, 1},
                         {2, 0, 2},
                         {3, 1, 4},
                         {7, 2, 8},
                         {130, 32, 130},
                         {131, 32, 131},
                         {251, 62, 251},
                         {252, 63, 252},
                         {253, 63, 253},
                         {254, 63, 254},
                         {255, 63, 255},
                         {192, 48, 192},
                         {189, 47, 189},
                         {11, 3, 12}}) {
        SCOPED_TRACE(int{c.in});
        EXPECT_EQ(nearestSixBit(c.in), c.six);
        EXPECT_EQ(channelForBuild(c.in), c.written);
        // For 3 the exact value is 3 x 63 / 255 = 0.74, so 1; as 3 / 4 gives 0, the value written
        // is 4. 130 already gives 32 and stays as it is.
        EXPECT_EQ(channelForBuild(c.in) / 4, c.six);
    }
    // Every value: never more than one 6-bit step from the value, and no worse than cutting.
    for (int v = 0; v < 256; ++v) {
        const auto in = static_cast<std::uint8_t>(v);
        const double exact = v * 63.0 / 255.0;
        // The bound is wider than plain rounding needs: 252 is exactly 62.26 but goes to 63, which
        // is 0.74 away.
        EXPECT_LE(std::abs(nearestSixBit(in) - exact), 0.75) << v;
        EXPECT_LE(std::abs(nearestSixBit(in) - exact), std::abs(v / 4 - exact) + 0.02) << v;
    }
}

TEST(HexColour, SixDigitsOnly) {
    EXPECT_EQ(parseHexColour("FF00fe"), (Rgb8{255, 0, 254}));
    EXPECT_EQ(parseHexColour("000000"), (Rgb8{0, 0, 0}));
    // The last four have the right length, so counting characters is not enough: the sign and the
    // space, which number parsers often accept, must be refused too.
    for (const char* bad : {"", "FFF", "FF00FF0", "GG0000", "#FF00F", " FF00F", "-10000"})
        EXPECT_FALSE(parseHexColour(bad)) << bad;
}

TEST(AlphaRule, ThresholdAndMatteDecideEveryPixel) {
    const std::vector<std::uint8_t> alphas{0, 1, 127, 128, 254, 255};
    std::vector<std::uint8_t> rgba;
    for (const std::uint8_t a : alphas)
        rgba.insert(rgba.end(), {200, 100, 40, a});
    struct Case {
        std::uint8_t threshold;
        std::size_t transparent, madeOpaque;
    };
    // At 128 the alphas 0, 1 and 127 become transparent, 128 and 254 are made opaque, and 255
    // counts as neither since it was opaque before.
    for (const Case c : {Case{128, 3, 2}, {0, 0, 5}, {1, 1, 4}, {255, 5, 0}}) {
        SCOPED_TRACE(int{c.threshold});
        // The rule changes the pixels in place, so each case starts from a copy.
        std::vector<std::uint8_t> pixels = rgba;
        const AlphaCounts counts = applyAlphaRule(pixels, {c.threshold, Rgb8{255, 0, 255}});
        EXPECT_EQ(counts.transparent, c.transparent);
        EXPECT_EQ(counts.madeOpaque, c.madeOpaque);
        for (std::size_t i = 0; i < alphas.size(); ++i) {
            const std::uint8_t* p = &pixels[4 * i];
            if (alphas[i] < c.threshold) {
                EXPECT_EQ(p[3], 0) << i;
                continue;
            }
            EXPECT_EQ(p[3], 255) << i;
            const double a = alphas[i] / 255.0;
            // With alpha 128 red becomes 200 x 0.502 + 255 x 0.498 = 227.4. The matte has no
            // green, so the next line needs no second term.
            EXPECT_NEAR(p[0], 200 * a + 255 * (1 - a), 0.5) << i;
            EXPECT_NEAR(p[1], 100 * a, 0.5) << i;
            EXPECT_NEAR(p[2], 40 * a + 255 * (1 - a), 0.5) << i;
        }
    }
}

/// A palette of 256 distinct colours, all opaque.
std::vector<Rgb8> distinctPalette() {
    // Red equals the index, which keeps the entries distinct although blue wraps around at 256.
    std::vector<Rgb8> colours(256);
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                      static_cast<std::uint8_t>(i * 7)};
    return colours;
}

TEST(IndexedTransparency, OpaquePixelsLeaveTheTransparentIndexForTheirOwnColour) {
    std::vector<Rgb8> palette = distinctPalette();
    palette[9] = palette[0]; // the colour of entry 0 once more, used by a pixel
    std::vector<std::uint8_t> alpha(256, 255);
    alpha[5] = 0;
    const std::vector<std::uint8_t> indices{0, 5, 9, 0, 3};
    const IndexedResult same = mapIndexedTransparency(indices, palette, alpha, {}, 0);
    // Index 5 has alpha 0 and goes to the transparent index 0. The opaque pixels of index 0 move
    // to 9, which has the same colour.
    EXPECT_EQ(same.indices, (std::vector<std::uint8_t>{9, 0, 9, 9, 3}));
    EXPECT_EQ(same.counts.transparent, 1u);

    // No other entry of the colour: the first one no opaque pixel uses takes it.
    palette = distinctPalette();
    const IndexedResult free = mapIndexedTransparency(indices, palette, alpha, {}, 0);
    // Opaque pixels use 0, 9 and 3, so entry 1 is the first free one and takes over the colour of
    // entry 0.
    EXPECT_EQ(free.indices, (std::vector<std::uint8_t>{1, 0, 9, 1, 3}));
    EXPECT_EQ(free.palette[1], palette[0]);
    EXPECT_EQ(free.palette[3], palette[3]);

    // Every entry in use: the nearest other colour.
    std::vector<std::uint8_t> all(256);
    std::iota(all.begin(), all.end(), 0);
    const IndexedResult full =
        mapIndexedTransparency(all, palette, std::vector<std::uint8_t>(256, 255), {}, 0);
    // Entry 0 is (0, 255, 0) and entry 1 is (1, 254, 7), the closest of the others. The palette
    // stays as it is, since a change would recolour the pixels of entry 1.
    EXPECT_EQ(full.indices[0], 1);
    EXPECT_EQ(full.palette[1], palette[1]);
    for (std::size_t i = 1; i < all.size(); ++i)
        ASSERT_EQ(full.indices[i], i);
}

TEST(IndexedTransparency, PartlyTransparentEntriesFollowTheRule) {
    const std::vector<Rgb8> palette{{0, 0, 0}, {200, 100, 40}, {200, 100, 40}, {10, 20, 30}};
    const std::vector<std::uint8_t> alpha{255, 127, 128}; // entry 3 has no tRNS value: opaque
    const std::vector<std::uint8_t> indices{1, 2, 3, 7};
    const IndexedResult matted =
        mapIndexedTransparency(indices, palette, alpha, {128, Rgb8{0, 0, 0}}, 0);
    EXPECT_EQ(matted.indices, (std::vector<std::uint8_t>{0, 2, 3, 7}));
    // Entry 2 has alpha 128 over black: 200, 100 and 40 are about halved. Entry 1, at 127, is just
    // below the threshold.
    EXPECT_EQ(matted.palette[2], (Rgb8{100, 50, 20}));
    EXPECT_EQ(matted.palette[3], (Rgb8{10, 20, 30}));
    EXPECT_EQ(matted.palette[7], (Rgb8{0, 0, 0})); // past the palette: black, opaque
    EXPECT_EQ(matted.counts.transparent, 1u);
    EXPECT_EQ(matted.counts.madeOpaque, 1u);
    // Threshold 1 and no matte: 127 and 128 both become opaque with their colours unblended, and
    // both are counted.
    const IndexedResult plain = mapIndexedTransparency(indices, palette, alpha, {1, {}}, 0);
    EXPECT_EQ(plain.indices, (std::vector<std::uint8_t>{1, 2, 3, 7}));
    EXPECT_EQ(plain.palette[1], (Rgb8{200, 100, 40}));
    EXPECT_EQ(plain.counts.madeOpaque, 2u);
}

} // namespace
} // namespace pixva::test
