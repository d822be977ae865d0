// SPDX-License-Identifier: GPL-3.0-or-later
// The sixel bytes of palette pictures: against a plain encoder that scans each band once per
// colour, on pictures of many colours, odd widths and a last band of fewer than six rows.

#include "platform/video/sixel_encoder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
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

TEST(SixelEncoder, MatchesThePlainEncoderByteForByte) {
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
        EXPECT_EQ(sixel, plainSixel(rgba, c.width, c.height));
    }
}

TEST(SixelEncoder, WritesBlanksBeforeButNotAfterAColour) {
    // Red, white, white, white, red: red's row keeps its gap, white's row ends at its last pixel.
    const std::vector<std::uint8_t> rgba{255, 0,   0,   255, 255, 255, 255, 255, 255, 255,
                                         255, 255, 255, 255, 255, 255, 255, 0,   0,   255};
    EXPECT_EQ(encodeSixel(rgba, 5, 1),
              "\033P0;1;0q\"1;1;5;1#0;2;100;0;0#1;2;100;100;100#0@???@$#1?@@@$-\033\\");
}

TEST(SixelEncoder, GivesUpBeyond256Colours) {
    std::vector<std::uint8_t> rgba;
    for (unsigned i = 0; i < 257; ++i)
        rgba.insert(rgba.end(), {std::uint8_t(i), std::uint8_t(i >> 8), 0, 0xFF});
    EXPECT_EQ(encodeSixel(rgba, 257, 1), "");
    rgba.resize(256 * 4);
    EXPECT_NE(encodeSixel(rgba, 256, 1), "");
}

} // namespace
} // namespace pixva
