// SPDX-License-Identifier: GPL-3.0-or-later
// Kitty pictures: every pixel as it was, at the image's own size, in commands the terminal
// takes (chunks of at most 4096 characters, no answers asked for), and small: an indexed PNG
// for pictures of at most 256 colours, zlib for the rest.

#include "platform/video/frame_png.hpp"
#include "platform/video/kitty_encoder.hpp"
#include "tests/support/kitty_image.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace pixva {
namespace {

/// RGBA of `colours` different colours in blocks of 7 x 5 pixels, and one pixel of the last
/// colour at the end, so that a colour seen once keeps its own entry.
std::vector<std::uint8_t> blocks(int width, int height, int colours) {
    std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int c = (x / 7 + (y / 5) * 31) % std::max(colours - 1, 1);
            std::uint8_t* p = rgba.data() + (std::size_t(y) * width + x) * 4;
            p[0] = std::uint8_t(c * 37);
            p[1] = std::uint8_t(c * 11 + 3);
            p[2] = std::uint8_t(c / 7 * 50);
            p[3] = 0xFF;
        }
    std::uint8_t* last = rgba.data() + rgba.size() - 4;
    last[0] = 1, last[1] = 2, last[2] = 250;
    return rgba;
}

std::vector<std::uint8_t> rgbOf(const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> rgb;
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        rgb.insert(rgb.end(), rgba.begin() + std::ptrdiff_t(i),
                   rgba.begin() + std::ptrdiff_t(i + 3));
    return rgb;
}

TEST(KittyEncoder, EveryPixelArrivesAtTheImagesOwnSize) {
    struct Case {
        const char* what;
        int width, height, colours;
        const char* format; // keys the first command must hold
    };
    const Case cases[] = {
        {"two colours: an indexed PNG", 64, 48, 2, "f=100"},
        // Packed into as few bits as the colours need: each side of 2, 4 and 16.
        {"three colours", 61, 47, 3, "f=100"},
        {"four colours", 61, 47, 4, "f=100"},
        {"five colours", 61, 47, 5, "f=100"},
        {"sixteen colours", 333, 47, 16, "f=100"},
        {"seventeen colours", 333, 47, 17, "f=100"},
        {"256 colours still indexed", 320, 200, 256, "f=100"},
        {"257 colours: zlib of the RGB", 320, 200, 257, "f=24,o=z"},
        {"one pixel", 1, 1, 1, "f=100"},
        {"one row of many colours", 7 * 600, 1, 600, "f=24,o=z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto rgba = blocks(c.width, c.height, c.colours);
        const std::string out = encodeKitty(rgba, c.width, c.height);
        const auto shown = test::decodeKittyImage(out);
        ASSERT_TRUE(shown) << out.substr(0, 80);
        EXPECT_NE(shown->keys.find(c.format), std::string::npos) << shown->keys;
        EXPECT_NE(shown->keys.find("a=T"), std::string::npos);
        EXPECT_EQ(shown->image.width, c.width);
        EXPECT_EQ(shown->image.height, c.height);
        EXPECT_TRUE(shown->image.rgb == rgbOf(rgba)) << "pixels changed";
        // Told no cell count, the terminal keeps the size; the cursor stays for the next text.
        EXPECT_EQ(shown->keys.find("c="), std::string::npos);
        EXPECT_EQ(shown->keys.find("r="), std::string::npos);
        EXPECT_NE(shown->keys.find("C=1"), std::string::npos);
    }
}

TEST(KittyEncoder, ChunksAreShortAndAskForNoAnswer) {
    const auto rgba = blocks(1280, 816, 300); // megabytes of RGB, far more than one chunk
    const std::string out = encodeKitty(rgba, 1280, 816);
    std::size_t commands = 0;
    std::size_t at = 0;
    for (std::size_t i = out.find("\033_G"); i != std::string::npos;
         i = out.find("\033_G", i + 1), ++commands) {
        ASSERT_EQ(i, at) << "bytes between the commands";
        const std::size_t end = out.find("\033\\", i);
        ASSERT_NE(end, std::string::npos);
        const std::string command = out.substr(i + 3, end - i - 3);
        const std::size_t semicolon = command.find(';');
        ASSERT_NE(semicolon, std::string::npos);
        const std::string keys = command.substr(0, semicolon);
        EXPECT_LE(command.size() - semicolon - 1, 4096u);
        EXPECT_EQ((command.size() - semicolon - 1) % 4, 0u) << "base64 in whole groups";
        EXPECT_NE(keys.find("q=2"), std::string::npos) << "an answer would arrive as keys";
        const bool last = end + 2 == out.size();
        EXPECT_NE(keys.find(last ? "m=0" : "m=1"), std::string::npos) << keys;
        if (commands > 0) {
            EXPECT_EQ(keys.find("a="), std::string::npos) << "only the first carries the keys";
        }
        at = end + 2;
    }
    EXPECT_EQ(at, out.size());
    EXPECT_GT(commands, 2u);
}

TEST(KittyEncoder, NoLargerThanAnIndexedPngOfTheSamePixels) {
    // Pictures as they are shown: scaled by a whole factor into a black block. Each case gives
    // the colour index of a picture's pixel; the noise is a fixed sequence.
    struct Case {
        const char* what;
        int factor;
        int colours;
        std::function<int(int x, int y, std::uint32_t noise)> index;
    };
    const Case cases[] = {
        {"4 colours in areas, scaled x 4", 4, 4,
         [](int x, int y, std::uint32_t) { return 1 + (x * y / 97) % 3; }},
        {"dithered, 200 colours, scaled x 4", 4, 201,
         [](int x, int y, std::uint32_t noise) { return 1 + (x * y / 97 + int(noise & 3)) % 200; }},
        {"noisy bands, 64 colours, unscaled", 1, 65,
         [](int x, int y, std::uint32_t noise) { return 1 + ((x + y) / 8 + int(noise & 7)) % 64; }},
    };
    const int width = 1280, height = 816, pictureWidth = 320, pictureHeight = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<PngColour> colours{{0, 0, 0}};
        for (int i = 1; i < c.colours; ++i)
            colours.push_back({std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7)});
        std::vector<int> picture;
        std::uint32_t noise = 2026;
        for (int y = 0; y < pictureHeight * (c.factor == 1 ? 4 : 1); ++y)
            for (int x = 0; x < pictureWidth * (c.factor == 1 ? 4 : 1); ++x) {
                noise = noise * 1103515245u + 12345u;
                picture.push_back(c.index(x, y, noise >> 16));
            }
        const int shownWidth = pictureWidth * (c.factor == 1 ? 4 : c.factor);
        const int shownHeight = pictureHeight * (c.factor == 1 ? 4 : c.factor);
        const int step = c.factor == 1 ? 1 : c.factor;
        const int left = (width - shownWidth) / 2, top = (height - shownHeight) / 2;
        std::vector<std::uint8_t> indices(std::size_t(width) * height, 0);
        for (int y = 0; y < shownHeight; ++y)
            for (int x = 0; x < shownWidth; ++x)
                indices[std::size_t(y + top) * width + std::size_t(x + left)] =
                    std::uint8_t(picture[std::size_t(y / step) * std::size_t(shownWidth / step) +
                                         std::size_t(x / step)]);
        std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4, 0xFF);
        for (std::size_t i = 0; i < indices.size(); ++i)
            std::copy_n(colours[indices[i]].begin(), 3, rgba.begin() + std::ptrdiff_t(i) * 4);
        std::size_t png = 0;
        ASSERT_TRUE(writeIndexedPng(width, height, indices, colours, PngEffort::Default,
                                    [&png](std::span<const std::uint8_t> bytes) {
                                        png += bytes.size();
                                        return true;
                                    }));
        const std::string out = encodeKitty(rgba, width, height);
        ASSERT_FALSE(out.empty());
        EXPECT_LE(double(out.size()), 1.2 * double(png))
            << out.size() << " bytes sent for a PNG of " << png;
    }
}

TEST(KittyEncoder, NothingForAnImageThatIsNotThere) {
    EXPECT_EQ(encodeKitty({}, 0, 0), "");
    EXPECT_EQ(encodeKitty(std::vector<std::uint8_t>(4 * 10), 4, 3), "") << "fewer pixels than said";
}

} // namespace
} // namespace pixva
