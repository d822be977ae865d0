// SPDX-License-Identifier: GPL-3.0-or-later
// Showing frames on a terminal: which protocol the environment asks for, how large the picture
// comes out, and that each protocol produces its own kind of output.

#include "platform/video/frame_png.hpp"
#include "platform/video/frame_renderer.hpp"
#include "platform/video/terminal_graphics.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <ostream>

namespace pixva {
namespace {

struct DetectCase {
    TerminalEnvironment env;
    TerminalGraphics expected;
};

void PrintTo(const DetectCase& c, std::ostream* out) {
    *out << "TERM=" << c.env.term << " TERM_PROGRAM=" << c.env.termProgram
         << " KITTY_WINDOW_ID=" << c.env.kittyWindowId << " COLORTERM=" << c.env.colorTerm
         << " PIXVA_GRAPHICS=" << c.env.graphicsOverride;
}

class GraphicsDetection : public testing::TestWithParam<DetectCase> {};

TEST_P(GraphicsDetection, FromTheEnvironment) {
    EXPECT_EQ(detectTerminalGraphics(GetParam().env), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Video, GraphicsDetection,
    testing::Values(
        DetectCase{{"xterm-kitty", "", "", "", ""}, TerminalGraphics::Kitty},
        DetectCase{{"xterm-256color", "", "3", "truecolor", ""}, TerminalGraphics::Kitty},
        DetectCase{{"xterm-256color", "iTerm.app", "", "truecolor", ""}, TerminalGraphics::Iterm2},
        DetectCase{{"xterm-256color", "WezTerm", "", "", ""}, TerminalGraphics::Iterm2},
        DetectCase{{"xterm-sixel", "", "", "", ""}, TerminalGraphics::Sixel},
        DetectCase{{"xterm-256color", "", "", "truecolor", ""}, TerminalGraphics::SymbolsTrueColor},
        DetectCase{{"xterm-256color", "", "", "24bit", ""}, TerminalGraphics::SymbolsTrueColor},
        DetectCase{{"xterm-256color", "", "", "", ""}, TerminalGraphics::Symbols256},
        DetectCase{{"xterm-kitty", "", "1", "", "256"}, TerminalGraphics::Symbols256},
        DetectCase{{"xterm", "", "", "", "sixel"}, TerminalGraphics::Sixel},
        DetectCase{{"xterm", "", "", "", "nonsense"}, TerminalGraphics::Symbols256}));

struct LayoutCase {
    const char* what;
    std::uint16_t width;
    std::uint16_t height;
    TerminalGraphics graphics;
    TerminalArea area;
    FrameLayout expected;
};

void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.what;
}

class FrameLayouts : public testing::TestWithParam<LayoutCase> {};

TEST_P(FrameLayouts, SizeInCells) {
    const LayoutCase& c = GetParam();
    const FrameLayout got = layoutFrame(c.width, c.height, c.graphics, c.area);
    EXPECT_EQ(got.columns, c.expected.columns) << c.what;
    EXPECT_EQ(got.rows, c.expected.rows) << c.what;
    EXPECT_EQ(got.cellWidth, c.expected.cellWidth) << c.what;
    EXPECT_EQ(got.cellHeight, c.expected.cellHeight) << c.what;
    EXPECT_EQ(got.ownSize, c.expected.ownSize) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Video, FrameLayouts,
    testing::Values(LayoutCase{"mode 13h fits: own size in whole cells",
                               320,
                               200,
                               TerminalGraphics::Kitty,
                               {200, 60, 2000, 1200},
                               {32, 10, 10, 20, true}},
                    LayoutCase{"sixel rows come in sixes: one more cell row keeps all 200",
                               320,
                               200,
                               TerminalGraphics::Sixel,
                               {200, 60, 2000, 1200},
                               {32, 11, 10, 20, true}},
                    LayoutCase{"1024x768 on 640x384 usable pixels: halved",
                               1024,
                               768,
                               TerminalGraphics::Sixel,
                               {80, 25, 640, 400},
                               {64, 24, 8, 16, false}},
                    LayoutCase{"width is the tighter side",
                               1024,
                               768,
                               TerminalGraphics::Iterm2,
                               {64, 100, 512, 1600},
                               {64, 24, 8, 16, false}},
                    LayoutCase{"unknown pixel size: 10 x 20 cells",
                               640,
                               480,
                               TerminalGraphics::Kitty,
                               {80, 25, 0, 0},
                               {64, 24, 10, 20, true}},
                    LayoutCase{"symbols fill the width, half-height cells",
                               640,
                               480,
                               TerminalGraphics::SymbolsTrueColor,
                               {80, 50, 640, 800},
                               {80, 30, 8, 16, false}},
                    LayoutCase{"symbols fill the height when it is tighter",
                               640,
                               480,
                               TerminalGraphics::Symbols256,
                               {200, 25, 1600, 400},
                               {64, 24, 8, 16, false}}));

FrameImage checkerFrame(std::uint16_t w, std::uint16_t h) {
    FrameImage f;
    f.width = w;
    f.height = h;
    f.rgb.resize(std::size_t{w} * h * 3);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint8_t v = ((x / 8 + y / 8) % 2) ? 255 : 0;
            f.rgb[(y * w + x) * 3] = v;
            f.rgb[(y * w + x) * 3 + 1] = static_cast<std::uint8_t>(x);
            f.rgb[(y * w + x) * 3 + 2] = static_cast<std::uint8_t>(y);
        }
    return f;
}

TEST(FrameRenderer, EachProtocolSpeaksItsOwnLanguage) {
    struct Case {
        TerminalGraphics graphics;
        std::string marker;
    };
    const FrameImage frame = checkerFrame(320, 200);
    const TerminalArea area{100, 40, 1000, 800};
    for (const Case& c :
         {Case{TerminalGraphics::Kitty, "\033_G"}, Case{TerminalGraphics::Sixel, "\033P"},
          Case{TerminalGraphics::Iterm2, "\033]1337;File="},
          Case{TerminalGraphics::SymbolsTrueColor, "\033[38;2;"},
          Case{TerminalGraphics::Symbols256, "\033[38;5;"}}) {
        const std::string out = renderFrame(frame, c.graphics, area);
        EXPECT_NE(out.find("\033[H\033[2J"), std::string::npos) << static_cast<int>(c.graphics);
        EXPECT_NE(out.find(c.marker), std::string::npos) << static_cast<int>(c.graphics);
        EXPECT_GT(out.size(), 500u) << static_cast<int>(c.graphics);
    }
}

/// The picture of a sixel sequence (colours given in percent, as chafa writes them).
FrameImage decodeSixel(const std::string& out) {
    FrameImage image;
    std::size_t i = out.find("\033P");
    i = out.find('q', i);
    const std::size_t end = out.find("\033\\", i);
    if (i == std::string::npos || end == std::string::npos)
        return image;
    ++i;
    const auto number = [&] {
        int v = 0;
        while (i < end && out[i] >= '0' && out[i] <= '9')
            v = v * 10 + (out[i++] - '0');
        return v;
    };
    // A number after one separator character.
    const auto nextNumber = [&] {
        ++i;
        return number();
    };
    std::map<int, std::array<std::uint8_t, 3>> palette;
    int colour = 0;
    int x = 0;
    int band = 0;
    while (i < end) {
        const char c = out[i];
        if (c == '"') { // raster attributes: aspect, aspect, width, height
            (void)nextNumber();
            (void)nextNumber();
            image.width = static_cast<std::uint16_t>(nextNumber());
            image.height = static_cast<std::uint16_t>(nextNumber());
            image.rgb.assign(std::size_t{image.width} * image.height * 3, 0);
        } else if (c == '#') {
            ++i;
            colour = number();
            if (i < end && out[i] == ';') {
                (void)nextNumber(); // colour space 2: RGB
                std::array<std::uint8_t, 3> rgb{};
                for (auto& v : rgb)
                    v = static_cast<std::uint8_t>((nextNumber() * 255 + 50) / 100);
                palette[colour] = rgb;
            }
        } else if (c == '$') {
            x = 0;
            ++i;
        } else if (c == '-') {
            x = 0;
            ++band;
            ++i;
        } else {
            int count = 1;
            if (c == '!') {
                ++i;
                count = number();
            }
            const int bits = out[i++] - 63;
            for (int k = 0; k < count; ++k, ++x)
                for (int b = 0; b < 6; ++b) {
                    const int y = band * 6 + b;
                    if ((bits >> b & 1) && x < image.width && y < image.height)
                        std::copy_n(palette[colour].begin(), 3,
                                    image.rgb.begin() + (std::size_t(y) * image.width + x) * 3);
                }
        }
    }
    return image;
}

TEST(FrameRenderer, SixelAtOwnSizeKeepsEveryPixel) {
    // Stripes of pure colours whose edges fall on no cell or sixel boundary.
    FrameImage frame;
    frame.width = 320;
    frame.height = 200;
    frame.rgb.resize(320 * 200 * 3);
    const std::uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (std::size_t y = 0; y < 200; ++y)
        for (std::size_t x = 0; x < 320; ++x)
            std::copy_n(colours[(x / 7 + y / 5) % 4], 3, frame.rgb.begin() + (y * 320 + x) * 3);

    const FrameImage shown =
        decodeSixel(renderFrame(frame, TerminalGraphics::Sixel, {100, 40, 1000, 800}));

    ASSERT_GE(shown.width, 320);
    ASSERT_GE(shown.height, 200);
    for (std::size_t y = 0; y < 200; ++y)
        for (std::size_t x = 0; x < 320; ++x)
            for (std::size_t c = 0; c < 3; ++c)
                ASSERT_EQ(shown.rgb[(y * shown.width + x) * 3 + c],
                          frame.rgb[(y * 320 + x) * 3 + c])
                    << x << "," << y;
}

TEST(FrameRenderer, SymbolRowsStayInsideTheTerminal) {
    const std::string out =
        renderFrame(checkerFrame(640, 480), TerminalGraphics::SymbolsTrueColor, {40, 12, 0, 0});
    std::size_t lineFeeds = 0;
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i] == '\n') {
            ++lineFeeds;
            ASSERT_GT(i, 0u);
            EXPECT_EQ(out[i - 1], '\r') << "each row starts at column 1";
        }
    EXPECT_LE(lineFeeds, 10u) << "the last row stays free, nothing scrolls";
}

TEST(FrameRenderer, KittyPicturesAreDeletedWithTheFrame) {
    EXPECT_NE(clearFrameSequence(TerminalGraphics::Kitty).find("\033_Ga=d,d=A\033\\"),
              std::string::npos)
        << "placements and image data";
    EXPECT_EQ(clearFrameSequence(TerminalGraphics::Sixel).find("\033_G"), std::string::npos);
    EXPECT_NE(clearFrameSequence(TerminalGraphics::Sixel).find("\033[2J"), std::string::npos);
}

TEST(FramePng, RoundTripKeepsEveryPixel) {
    const FrameImage frame = checkerFrame(37, 23);
    const auto png = encodePng(frame);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    const auto back = decodePng(png);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, 37);
    EXPECT_EQ(back->height, 23);
    EXPECT_EQ(back->rgb, frame.rgb);
    EXPECT_FALSE(decodePng(std::vector<std::uint8_t>(png.begin(), png.begin() + 40)).has_value());
    EXPECT_TRUE(encodePng(FrameImage{}).empty());
}

} // namespace
} // namespace pixva
