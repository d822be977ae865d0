// SPDX-License-Identifier: GPL-3.0-or-later
// The sixel bytes of palette pictures, decoded pixel by pixel and against a plain encoder that
// writes each colour's row of a band in a pass of its own: pictures of many colours, odd widths
// and a last band of fewer than six rows. Also the merging of colours for fewer registers.

#include "platform/video/sixel_encoder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace pixva {
namespace {

/// Every colour of every band the slow and obvious way: a register per colour in the order of
/// first occurrence, each present colour's row over the whole width, blank sixels after its
/// last one left off.
std::string plainSixel(const std::vector<std::uint8_t>& rgba, int width, int height) {
    std::map<std::uint32_t, int> registerOf;
    std::vector<std::uint32_t> colours;
    std::vector<int> registers;
    for (std::size_t i = 0; i < std::size_t(width) * height; ++i) {
        const std::uint32_t colour = std::uint32_t(rgba[i * 4]) << 16 |
                                     std::uint32_t(rgba[i * 4 + 1]) << 8 | rgba[i * 4 + 2];
        if (!registerOf.count(colour)) {
            registerOf[colour] = int(colours.size());
            colours.push_back(colour);
        }
        registers.push_back(registerOf[colour]);
    }
    if (colours.size() > 256)
        return {};
    const auto percent = [](std::uint32_t v) { return std::to_string((v * 100 + 127) / 255); };
    std::string out = "\033P0;1;0q\"1;1;" + std::to_string(width) + ";" + std::to_string(height);
    for (std::size_t i = 0; i < colours.size(); ++i)
        out += "#" + std::to_string(i) + ";2;" + percent(colours[i] >> 16) + ";" +
               percent(colours[i] >> 8 & 0xFF) + ";" + percent(colours[i] & 0xFF);
    for (int top = 0; top < height; top += 6) {
        const int rows = std::min(6, height - top);
        for (int colour = 0; colour < int(colours.size()); ++colour) {
            std::vector<int> sixels(std::size_t(width), 0);
            int last = -1;
            for (int x = 0; x < width; ++x)
                for (int row = 0; row < rows; ++row)
                    if (registers[std::size_t(top + row) * width + x] == colour) {
                        sixels[std::size_t(x)] |= 1 << row;
                        last = x;
                    }
            if (last < 0)
                continue;
            out += "#" + std::to_string(colour);
            for (int x = 0; x <= last;) {
                int run = 1;
                while (x + run <= last && sixels[std::size_t(x + run)] == sixels[std::size_t(x)])
                    ++run;
                const char c = char('?' + sixels[std::size_t(x)]);
                out += run > 3 ? "!" + std::to_string(run) + c : std::string(std::size_t(run), c);
                x += run;
            }
            out += "$";
        }
        out += "-";
    }
    return out + "\033\\";
}

/// RGBA of `colourCount` colours, scattered so that a colour leaves gaps in a band's row, runs
/// of equal sixels appear, and colours first turn up in later bands.
std::vector<std::uint8_t> scatteredPicture(int width, int height, unsigned colourCount) {
    std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
    std::uint32_t noise = 99;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            const unsigned index =
                ((noise >> 16) % 4 == 0 ? (noise >> 8) : unsigned(x / 3 + y * 7)) % colourCount;
            std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
            p[0] = std::uint8_t(index * 37);
            p[1] = std::uint8_t(index);
            p[2] = std::uint8_t(index * 5 / 3);
            p[3] = 0xFF;
        }
    return rgba;
}

/// What a terminal draws of a sixel image: each pixel's register, the registers' colours in
/// percent, and the faults a decoder meets (a pixel drawn twice, drawn outside the raster).
struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<int> registerAt; // -1: never drawn
    std::map<int, std::array<int, 3>> colours;
    std::vector<std::string> faults;
    int mostPasses = 0;        // in one band
    int passesEndingBlank = 0; // with blank sixels before the next pass or band
};

Decoded decodeSixel(const std::string& sixel) {
    Decoded d;
    const std::string start = "\033P0;1;0q\"1;1;";
    if (!sixel.starts_with(start) || !sixel.ends_with("\033\\")) {
        d.faults.push_back("no sixel image");
        return d;
    }
    std::size_t i = start.size();
    const auto number = [&] {
        int n = 0;
        while (i < sixel.size() && sixel[i] >= '0' && sixel[i] <= '9')
            n = n * 10 + (sixel[i++] - '0');
        return n;
    };
    d.width = number();
    ++i; // ;
    d.height = number();
    d.registerAt.assign(std::size_t(d.width) * d.height, -1);
    int x = 0;
    int y = 0;
    int colour = -1;
    int passes = 1;
    bool lastBlank = false;
    const auto endPass = [&] {
        d.passesEndingBlank += lastBlank ? 1 : 0;
        lastBlank = false;
    };
    const std::size_t end = sixel.size() - 2;
    while (i < end) {
        const char c = sixel[i++];
        int count = 1;
        char value = c;
        if (c == '#') {
            colour = number();
            if (sixel[i] == ';') {
                ++i;
                const int model = number();
                std::array<int, 3> rgb{};
                for (int& channel : rgb) {
                    ++i;
                    channel = number();
                }
                if (model != 2)
                    d.faults.push_back("not RGB");
                d.colours[colour] = rgb;
            }
            continue;
        }
        if (c == '$' || c == '-') {
            endPass();
            x = 0;
            if (c == '-') {
                d.mostPasses = std::max(d.mostPasses, passes);
                passes = 1;
                y += 6;
            } else {
                ++passes;
            }
            continue;
        }
        if (c == '!') {
            count = number();
            value = sixel[i++];
        }
        if (value < '?' || value > '~') {
            d.faults.push_back(std::string("stray byte ") + value);
            continue;
        }
        const int bits = value - '?';
        lastBlank = bits == 0;
        for (int n = 0; n < count; ++n, ++x)
            for (int bit = 0; bit < 6; ++bit) {
                if (!(bits >> bit & 1))
                    continue;
                if (x >= d.width || y + bit >= d.height) {
                    d.faults.push_back("drawn outside the raster");
                    continue;
                }
                int& at = d.registerAt[std::size_t(y + bit) * d.width + x];
                if (at >= 0)
                    d.faults.push_back("drawn twice at " + std::to_string(x) + "," +
                                       std::to_string(y + bit));
                at = colour;
            }
    }
    endPass();
    return d;
}

int percent(int v) {
    return (v * 100 + 127) / 255;
}

/// Every pixel in the register of its own colour, once; the first faults as failures.
void expectExact(const std::string& sixel, const std::vector<std::uint8_t>& rgba, int width,
                 int height) {
    const Decoded d = decodeSixel(sixel);
    for (std::size_t f = 0; f < std::min<std::size_t>(d.faults.size(), 3); ++f)
        ADD_FAILURE() << d.faults[f];
    ASSERT_EQ(d.width, width);
    ASSERT_EQ(d.height, height);
    int wrong = 0;
    for (std::size_t p = 0; p < d.registerAt.size(); ++p) {
        const auto found = d.colours.find(d.registerAt[p]);
        const std::array<int, 3> want{percent(rgba[p * 4]), percent(rgba[p * 4 + 1]),
                                      percent(rgba[p * 4 + 2])};
        if ((found == d.colours.end() || found->second != want) && ++wrong <= 3)
            ADD_FAILURE() << "pixel " << p % width << "," << p / width << " is register "
                          << d.registerAt[p];
    }
    EXPECT_EQ(wrong, 0) << "pixels not in their colour";
}

TEST(SixelEncoder, EveryPixelExactAndNeverLargerThanAPassPerColour) {
    struct Case {
        int width;
        int height;
        unsigned colours;
    };
    for (const Case c : {Case{1, 1, 1}, Case{1, 13, 5}, Case{7, 5, 30}, Case{13, 6, 78},
                         Case{61, 13, 200}, Case{97, 31, 256}, Case{255, 7, 256}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + ", " +
                     std::to_string(c.colours) + " colours");
        const auto rgba = scatteredPicture(c.width, c.height, c.colours);
        const std::string sixel = encodeSixel(rgba, c.width, c.height);
        ASSERT_FALSE(sixel.empty());
        expectExact(sixel, rgba, c.width, c.height);
        EXPECT_EQ(decodeSixel(sixel).passesEndingBlank, 0) << "blank sixels at the end of a pass";
        EXPECT_LE(sixel.size(), plainSixel(rgba, c.width, c.height).size());
    }
}

TEST(SixelEncoder, FlatPicturesNeedOnePassPerBand) {
    // Stripes of 3 columns in 6 colours, every band whole: one colour per column, so one pass
    // a band, without the blank runs between a colour's stripes.
    const int width = 320;
    const int height = 36;
    std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4, 0xFF);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
            const int colour = (x / 3 + y / 6) % 6;
            p[0] = std::uint8_t(colour * 40);
            p[1] = std::uint8_t(255 - colour * 40);
            p[2] = std::uint8_t(colour * 7);
        }
    const std::string sixel = encodeSixel(rgba, width, height);
    expectExact(sixel, rgba, width, height);
    EXPECT_EQ(decodeSixel(sixel).mostPasses, 1);
    EXPECT_LT(sixel.size() * 4, plainSixel(rgba, width, height).size() * 3);
}

TEST(SixelEncoder, ColoursThatShareNoColumnShareAPass) {
    // Red, white, white, white, red: one pass, the colour chosen again for each run; no blank
    // after the last.
    const std::vector<std::uint8_t> rgba{255, 0,   0,   255, 255, 255, 255, 255, 255, 255,
                                         255, 255, 255, 255, 255, 255, 255, 0,   0,   255};
    EXPECT_EQ(encodeSixel(rgba, 5, 1),
              "\033P0;1;0q\"1;1;5;1#0;2;100;0;0#1;2;100;100;100#0@#1@@@#0@-\033\\");
    // White, white, red, white over a row of white: red shares its column, so it has a pass of
    // its own, with blanks before it but none after.
    std::vector<std::uint8_t> twoRows;
    for (int i = 0; i < 8; ++i)
        twoRows.insert(twoRows.end(),
                       {255, std::uint8_t(i == 2 ? 0 : 255), std::uint8_t(i == 2 ? 0 : 255), 255});
    EXPECT_EQ(encodeSixel(twoRows, 4, 2),
              "\033P0;1;0q\"1;1;4;2#0;2;100;100;100#1;2;100;0;0#0BBAB$#1??@-\033\\");
}

TEST(SixelEncoder, GivesUpBeyond256Colours) {
    std::vector<std::uint8_t> rgba;
    for (unsigned i = 0; i < 257; ++i)
        rgba.insert(rgba.end(), {std::uint8_t(i), std::uint8_t(i >> 8), 0, 0xFF});
    EXPECT_EQ(encodeSixel(rgba, 257, 1), "");
    EXPECT_NE(encodeSixel(rgba, 257, 1, 257), "") << "as many registers as colours";
    rgba.resize(256 * 4);
    EXPECT_NE(encodeSixel(rgba, 256, 1), "");
    EXPECT_EQ(encodeSixel(rgba, 256, 1, 16), "") << "more colours than registers";
}

std::set<std::uint32_t> coloursOf(const std::vector<std::uint8_t>& rgba) {
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        colours.insert(std::uint32_t(rgba[i]) << 16 | std::uint32_t(rgba[i + 1]) << 8 |
                       rgba[i + 2]);
    return colours;
}

TEST(SixelColourMerge, TheRarerOfTheNearestTakesTheOthersValue) {
    // Pixels: red x4, near red x1, blue x3, near blue x2, green x1.
    const std::vector<std::array<std::uint8_t, 3>> pixels{
        {250, 0, 0}, {255, 0, 0}, {255, 0, 0}, {0, 0, 255}, {255, 0, 0}, {0, 0, 250},
        {0, 0, 255}, {0, 255, 0}, {0, 0, 250}, {0, 0, 255}, {255, 0, 0}};
    std::vector<std::uint8_t> rgba;
    for (const auto& p : pixels)
        rgba.insert(rgba.end(), {p[0], p[1], p[2], 0xFF});
    struct Case {
        int most;
        std::set<std::uint32_t> left;
    } const cases[] = {
        {5, {0xFA0000, 0xFF0000, 0x0000FF, 0x0000FA, 0x00FF00}},
        {4, {0xFF0000, 0x0000FF, 0x0000FA, 0x00FF00}}, // near red (5 away) went first
        {3, {0xFF0000, 0x0000FF, 0x00FF00}},           // near blue, rarer than blue
        {1, {0xFF0000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.most);
        std::vector<std::uint8_t> merged = rgba;
        mergeColours(merged, c.most);
        EXPECT_EQ(coloursOf(merged), c.left);
        for (std::size_t i = 0; i < merged.size(); i += 4) {
            EXPECT_EQ(merged[i + 3], 0xFF) << "alpha kept";
            const std::uint32_t was =
                std::uint32_t(rgba[i]) << 16 | std::uint32_t(rgba[i + 1]) << 8 | rgba[i + 2];
            if (c.left.count(was)) {
                EXPECT_EQ(merged[i] << 16 | merged[i + 1] << 8 | merged[i + 2], int(was))
                    << "a colour that stays keeps its pixels";
            }
        }
    }
}

TEST(SixelColourMerge, ManyColoursDownToTheRegisters) {
    auto rgba = scatteredPicture(97, 31, 256);
    mergeColours(rgba, 16);
    EXPECT_EQ(coloursOf(rgba).size(), 16u);
    EXPECT_NE(encodeSixel(rgba, 97, 31, 16), "");

    // More colours than are compared pairwise: coarser first, then merged all the same.
    std::vector<std::uint8_t> wide;
    for (unsigned i = 0; i < 4 * kMostMergedColours; ++i)
        wide.insert(wide.end(), {std::uint8_t(i), std::uint8_t(i >> 8), 0x80, 0x7F});
    mergeColours(wide, 256);
    EXPECT_LE(coloursOf(wide).size(), 256u);
    EXPECT_GT(coloursOf(wide).size(), 16u);
    for (std::size_t i = 0; i < wide.size(); i += 4) {
        EXPECT_LE(std::abs(int(wide[i + 1]) - int(i / 4 >> 8)), 8) << "near its colour";
        EXPECT_EQ(wide[i + 3], 0x7F) << "alpha kept";
    }
}

} // namespace
} // namespace pixva
