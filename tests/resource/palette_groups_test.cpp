// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/palette_groups.hpp"

#include "platform/libraries/image_quant_library.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pixva {
namespace {

// Tests how pictures are shared out among 256-colour palettes, from the colour distance up to the
// whole choice. The tests build on each other: deltaE2000 is held against known pairs,
// shownDifference against deltaE2000, and the grouping is then judged by shownDifference. Pictures
// become histograms, which go with a picture source to choosePaletteGroups or quantiseGroups, and
// indicesOf then maps a picture to its group's palette. The yardstick is quantisePictures, given
// the same pictures in memory. The grouping tests need the quantiser library and are skipped
// without it.
TEST(DeltaE2000, MatchesPublishedPairs) {
    struct Pair {
        LabColour x, y;
        double expected;
    };
    // Pairs from the published CIEDE2000 test data, chosen for the formula's branches: hue
    // across 0/360 degrees, a grey side, large and tiny differences.
    const Pair pairs[] = {
        {{50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}, 2.0425},
        {{50.0, -1.3802, -84.2814}, {50.0, 0.0, -82.7485}, 1.0000},
        {{50.0, 0.0, 0.0}, {50.0, -1.0, 2.0}, 2.3669},
        {{50.0, 2.4900, -0.0010}, {50.0, -2.4900, 0.0009}, 7.1792},
        {{50.0, 2.5, 0.0}, {73.0, 25.0, -18.0}, 27.1492},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
        {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.expected);
        // The tolerance matches the four decimals of the expected values. The swapped call shows
        // that the order of the two colours makes no difference, though the hue difference changes
        // its sign.
        EXPECT_NEAR(deltaE2000(pair.x, pair.y), pair.expected, 1e-4);
        EXPECT_NEAR(deltaE2000(pair.y, pair.x), pair.expected, 1e-4);
    }
    // White has to come out as lightness 100 without any tint, which fixes the reference white of
    // the conversion.
    const LabColour white = labOf({255, 255, 255});
    EXPECT_NEAR(white.l, 100.0, 1e-3);
    EXPECT_NEAR(white.a, 0.0, 1e-3);
    EXPECT_NEAR(white.b, 0.0, 1e-3);
}

TEST(ShownDifference, CountsOpaquePixelsAfterTheSixBitStep) {
    // 252 is kept as 63 and shown as 255: no difference. 3 is kept as 0 and shown as 0.
    const std::vector<std::uint8_t> rgba{255, 255, 255, 255, 3, 3, 3, 255, 9, 200, 9, 0};
    std::array<Rgb8, 256> palette{};
    palette[1] = {252, 252, 252};
    palette[2] = {0, 0, 0};
    const RgbaPicture picture{3, 1, rgba};
    // The first pixel adds nothing and the transparent one is left out, so a single pair remains.
    // It is expected undivided, which makes the result a sum over pixels and not an average. The
    // picture's side enters as it is, 3 and not 0; the six-bit step applies to the palette's side.
    EXPECT_NEAR(shownDifference(picture, palette, {1, 1, 0}),
                deltaE2000(labOf({3, 3, 3}), labOf({255, 255, 255})), 1e-9);
    // The fully transparent pixel counts with any index.
    EXPECT_NEAR(shownDifference(picture, palette, {1, 2, 1}),
                deltaE2000(labOf({3, 3, 3}), labOf({0, 0, 0})), 1e-9);
}

/// A 16 x 16 picture of many shades around one hue, its first pixels transparent.
std::vector<std::uint8_t> familyPicture(std::size_t family, std::size_t variant) {
    std::vector<std::uint8_t> rgba;
    for (std::size_t i = 0; i < 256; ++i) {
        std::array<std::uint8_t, 3> c{};
        // The family's own channel runs with the column from 120 to 240, and the next channel with
        // the row from 0 to 90. The variant moves the second and third channels by a few steps, so
        // pictures of one family have close but not equal colours.
        c[family] = static_cast<std::uint8_t>(120 + (i % 16) * 8);
        c[(family + 1) % 3] = static_cast<std::uint8_t>((i / 16) * 6 + variant * 3);
        c[(family + 2) % 3] = static_cast<std::uint8_t>(20 + variant * 5);
        rgba.insert(rgba.end(), {c[0], c[1], c[2], static_cast<std::uint8_t>(i < 2 ? 0 : 255)});
    }
    return rgba;
}

/// A small picture of every family's colours at once, which no family's palette shows well.
std::vector<std::uint8_t> mixedPicture() {
    std::vector<std::uint8_t> rgba;
    for (std::size_t i = 0; i < 64; ++i) {
        // Each pixel has one strong channel, 100 to 226, one middling, 60 to 123, and one at 30.
        // The strong channel changes from pixel to pixel, which brings all three hues into 64
        // pixels.
        std::array<std::uint8_t, 3> c{30, 30, 30};
        c[i % 3] = static_cast<std::uint8_t>(100 + i * 2);
        c[(i + 1) % 3] = static_cast<std::uint8_t>(60 + i);
        rgba.insert(rgba.end(), {c[0], c[1], c[2], 255});
    }
    return rgba;
}

class PaletteGroupsChosen : public ::testing::Test {
  protected:
    // Skipping in SetUp also keeps the test body from running, so the bodies can call the
    // quantiser without asking for it again.
    void SetUp() override {
        if (!imageQuantLibrary())
            GTEST_SKIP() << "the quantiser library " << kImageQuantSoname << " is not installed";
    }
};

// The bound holds for each picture by itself, not just for their sum: a choice that improves most
// pictures at the cost of one would fail here.
TEST_F(PaletteGroupsChosen, NoPictureIsShownWorseThanUnderOnePaletteForAll) {
    struct Case {
        std::size_t families, variants, maxGroups;
        bool mixed;
    };
    // Fewer groups than families and a picture of all colours force shared palettes; as many
    // pictures as groups take the path of a palette each.
    const Case cases[] = {
        {3, 4, 3, true}, {3, 4, 2, true}, {3, 3, 10, true}, {3, 4, 3, false}, {2, 1, 3, true}};
    // The cases make 13, 13, 10, 12 and 3 pictures. The third and the fifth have exactly as many
    // pictures as groups or fewer, the others have to share.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.families) + " families x " + std::to_string(c.variants) +
                     ", " + std::to_string(c.maxGroups) + " groups" + (c.mixed ? ", mixed" : ""));
        std::vector<std::vector<std::uint8_t>> buffers;
        std::vector<RgbaPicture> pictures;
        for (std::size_t v = 0; v < c.variants; ++v)
            for (std::size_t f = 0; f < c.families; ++f)
                buffers.push_back(familyPicture(f, v));
        if (c.mixed)
            buffers.push_back(mixedPicture());
        // The byte count tells the two kinds apart: 1024 bytes are a family picture of 16 x 16,
        // 256 bytes the mixed one of 8 x 8.
        for (const auto& buffer : buffers)
            pictures.push_back(
                {buffer.size() == 256 * 4 ? 16u : 8u, buffer.size() == 256 * 4 ? 16u : 8u, buffer});
        const std::uint8_t transparent = 7;
        std::string error;
        std::vector<PictureHistogram> histograms;
        for (const RgbaPicture& picture : pictures)
            histograms.push_back(histogramOf(picture));
        PicturesInMemory source(pictures);
        const auto groups =
            choosePaletteGroups(source, histograms, c.maxGroups, transparent, error);
        ASSERT_TRUE(groups) << error;
        // The yardstick: all pictures quantised together under one palette.
        const auto shared = quantisePictures(pictures, transparent, error);
        ASSERT_TRUE(shared) << error;

        ASSERT_EQ(groups->groupOf.size(), pictures.size());
        EXPECT_LE(groups->palettes.size(), c.maxGroups);
        std::vector<bool> used(groups->palettes.size(), false);
        for (std::size_t p = 0; p < pictures.size(); ++p) {
            SCOPED_TRACE(p);
            // Checked with ASSERT because the group number is used as a subscript right after.
            ASSERT_LT(groups->groupOf[p], groups->palettes.size());
            used[groups->groupOf[p]] = true;
            const auto made = indicesOf(*groups, p, pictures[p], transparent, error);
            ASSERT_TRUE(made) << error;
            const auto& indices = *made;
            ASSERT_EQ(indices.size(), std::size_t{pictures[p].width} * pictures[p].height);
            // This works in both directions: a transparent pixel must have the transparent index,
            // and an opaque pixel must never get it, or it would vanish when shown.
            for (std::size_t i = 0; i < indices.size(); ++i)
                ASSERT_EQ(pictures[p].rgba[4 * i + 3] == 0, indices[i] == transparent) << i;
            const auto& palette = groups->palettes[groups->groupOf[p]];
            // The small allowance takes up rounding in the two floating-point sums, so that equal
            // results do not fail.
            EXPECT_LE(shownDifference(pictures[p], palette, indices),
                      shownDifference(pictures[p], shared->palette, shared->indices[p]) + 1e-9);
        }
        // A group without a picture would leave its entry false, so this also finds palettes made
        // for nobody.
        EXPECT_TRUE(std::all_of(used.begin(), used.end(), [](bool u) { return u; }))
            << "groups numbered with gaps";
    }
}

/// Pictures held in memory that count how often each is read; picture `failing` cannot be read
/// from its read `failingRead` on.
class CountingSource final : public PictureSource {
  public:
    explicit CountingSource(std::span<const RgbaPicture> pictures)
        : pictures_(pictures), reads(pictures.size(), 0) {}
    std::size_t size() const override { return pictures_.size(); }
    std::optional<RgbaPicture> load(std::size_t p, std::string& error) override {
        // The count has to stand left of the && so that it goes up for each read of each picture.
        // After the comparison with `failing`, reads of the other pictures would go uncounted.
        if (++reads[p] >= failingRead && p == failing) {
            error = "picture " + std::to_string(p) + " is gone";
            return std::nullopt;
        }
        return pictures_[p];
    }

    // A view only: the pictures handed to the constructor must outlive the source.
    std::span<const RgbaPicture> pictures_;
    std::vector<int> reads;
    // No picture has this number, so by default every read succeeds.
    std::size_t failing = SIZE_MAX;
    int failingRead = 1;
};

/// `width` x 48 pixels of distinct six-bit colours, shifted by `shift`; the first row
/// transparent.
std::vector<std::uint8_t> rampPicture(std::uint32_t width, std::uint8_t shift) {
    // Red depends on x and green on y, so no two pixels of a picture share a colour as long as
    // `width` is at most 64; beyond that x * 4 wraps around. Green may wrap for a large shift, but
    // 48 rows in steps of 4 cover 192 values, so no row repeats another.
    std::vector<std::uint8_t> rgba;
    for (std::uint32_t y = 0; y < 48; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            rgba.insert(rgba.end(),
                        {static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 4 + shift),
                         static_cast<std::uint8_t>(shift * 2 + 1),
                         static_cast<std::uint8_t>(y == 0 ? 0 : 255)});
    return rgba;
}

// The grouping is given here instead of chosen, so each palette has one exact counterpart: the
// group's members quantised together. Palettes and indices have to be equal, not merely similar.
TEST_F(PaletteGroupsChosen, GroupPalettesAreThoseOfTheirPicturesQuantisedTogether) {
    // 4 x 48 colours fit a histogram whole; 64 x 48 do not, and are read again for their group.
    std::vector<std::vector<std::uint8_t>> buffers{rampPicture(4, 0), rampPicture(64, 8),
                                                   rampPicture(4, 40), rampPicture(64, 60),
                                                   rampPicture(4, 90)};
    std::vector<RgbaPicture> pictures;
    for (const auto& buffer : buffers)
        pictures.push_back({static_cast<std::uint32_t>(buffer.size() / 4 / 48), 48, buffer});
    std::vector<PictureHistogram> histograms;
    for (const RgbaPicture& picture : pictures)
        histograms.push_back(histogramOf(picture));
    // The first row is transparent, which leaves 4 * 47 = 188 colours in a narrow ramp and 64 * 47
    // = 3008 in a wide one. The wide one exceeds the 2048 keys its histogram keeps, so its
    // histogram alone cannot stand for the picture.
    ASSERT_TRUE(histograms[0].whole);
    ASSERT_FALSE(histograms[1].whole);
    ASSERT_EQ(histograms[1].keys.size(), 2048u);

    struct Case {
        std::vector<std::size_t> groupOf;
        const char* what;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0}, "one group of whole and partial histograms"},
        {{0, 1, 0, 1, 2}, "whole ones, partial ones, and 144 colours that keep their places"},
        {{1, 0, 2, 0, 1}, "groups numbered out of picture order"},
    };
    const std::uint8_t transparent = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CountingSource source(pictures);
        std::string error;
        const auto groups = quantiseGroups(source, histograms, c.groupOf, transparent, error, 1);
        ASSERT_TRUE(groups) << error;
        // Group numbers start at 0, so the highest number plus one is the number of palettes.
        ASSERT_EQ(groups->palettes.size(),
                  *std::max_element(c.groupOf.begin(), c.groupOf.end()) + 1);
        for (std::size_t g = 0; g < groups->palettes.size(); ++g) {
            SCOPED_TRACE(g);
            std::vector<RgbaPicture> members;
            for (std::size_t p = 0; p < pictures.size(); ++p)
                if (c.groupOf[p] == g)
                    members.push_back(pictures[p]);
            const auto together = quantisePictures(members, transparent, error, 1);
            ASSERT_TRUE(together) << error;
            EXPECT_EQ(groups->palettes[g], together->palette);
            // p runs over all pictures and k over this group's members, because quantisePictures
            // knows only the members. In the third case group 1 holds pictures 0 and 4, so picture
            // 4 is compared with index list 1.
            for (std::size_t p = 0, k = 0; p < pictures.size(); ++p) {
                if (c.groupOf[p] != g)
                    continue;
                const auto indices = indicesOf(*groups, p, pictures[p], transparent, error);
                ASSERT_TRUE(indices) << error;
                EXPECT_EQ(*indices, together->indices[k++]) << "picture " << p;
            }
        }
        // Only the pictures whose histogram is partial were read, once each.
        EXPECT_EQ(source.reads, (std::vector<int>{0, 1, 0, 1, 0}));
    }

    // A picture that cannot be read again fails the grouping with its reason, whether it goes
    // while the palettes are made or while the pictures are judged under them.
    for (const std::size_t maxGroups : {std::size_t{2}, std::size_t{10}})
        for (const int failingRead : {1, 2, 3}) {
            // Five pictures with room for 2 groups must share palettes; with room for 10 each can
            // have its own. Both ways have to report the failure.
            SCOPED_TRACE(std::to_string(maxGroups) + " groups, read " +
                         std::to_string(failingRead));
            CountingSource source(pictures);
            // Picture 3 is a wide ramp with a partial histogram, so it cannot be grouped without
            // being read. The failure at its third read is expected for both limits, so each has
            // to read it at least three times.
            source.failing = 3;
            source.failingRead = failingRead;
            std::string error;
            EXPECT_FALSE(choosePaletteGroups(source, histograms, maxGroups, transparent, error, 1));
            EXPECT_EQ(error, "picture 3 is gone");
        }
}

TEST_F(PaletteGroupsChosen, PicturesOfMoreColoursTogetherThanTheQuantiserTakesShowNearlyAsWell) {
    // Two pictures of 40000 six-bit colours each, 80000 together: the group's colours are given
    // to the quantiser in cells, the pictures held together are not.
    const auto picture = [](std::uint32_t firstKey) {
        // A key holds three six-bit channels, red highest. Key 150000 splits into 36, 39 and 48
        // and becomes the pixel 144, 156, 192. Every key is a colour of its own, since multiplying
        // by 4 keeps all six bits.
        std::vector<std::uint8_t> rgba;
        for (std::uint32_t key = firstKey; key < firstKey + 40000; ++key)
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>((key >> 12) * 4),
                                     static_cast<std::uint8_t>((key >> 6 & 63) * 4),
                                     static_cast<std::uint8_t>((key & 63) * 4), 255});
        return rgba;
    };
    // The key ranges 0 to 39999 and 150000 to 189999 do not meet, so the two pictures share no
    // colour and their counts add up in full.
    const std::vector<std::uint8_t> dark = picture(0), bright = picture(150000);
    const std::vector<RgbaPicture> pictures{{200, 200, dark}, {200, 200, bright}};
    const std::vector<PictureHistogram> histograms{histogramOf(pictures[0]),
                                                   histogramOf(pictures[1])};
    PicturesInMemory source(pictures);
    std::string error;
    const auto groups = quantiseGroups(source, histograms, {0, 0}, 0, error, 1);
    ASSERT_TRUE(groups) << error;
    const auto together = quantisePictures(pictures, 0, error, 1);
    ASSERT_TRUE(together) << error;
    for (std::size_t p = 0; p < pictures.size(); ++p) {
        SCOPED_TRACE(p);
        const auto indices = indicesOf(*groups, p, pictures[p], 0, error);
        ASSERT_TRUE(indices) << error;
        // Every pixel is opaque, so index 0, set aside for transparency, must not occur.
        EXPECT_EQ(std::count(indices->begin(), indices->end(), 0), 0);
        const double cells = shownDifference(pictures[p], groups->palettes[0], *indices);
        const double whole = shownDifference(pictures[p], together->palette, together->indices[p]);
        // The coarser way may be 15 percent worse per pixel, plus 0.1 so that the bound does not
        // get too tight where the difference is small.
        EXPECT_LT(cells / 40000, 1.15 * whole / 40000 + 0.1) << cells / 40000 << " per pixel";
    }
}

} // namespace
} // namespace pixva
