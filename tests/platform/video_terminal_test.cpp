// SPDX-License-Identifier: GPL-3.0-or-later
// Showing frames on a terminal: how large the picture comes out, and that each protocol
// produces its own kind of output.

#include "platform/terminal/terminal_description.hpp"
#include "platform/video/frame_png.hpp"
#include "platform/video/frame_renderer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ostream>
#include <set>
#include <utility>

namespace pixva {
namespace {

// Checks how a frame is fitted to a terminal and turned into bytes. layoutFrame works out the cell
// size, the usable area and the picture's place from the frame size, the protocol and the window;
// renderFrame produces the output for one protocol, and both accept sixel limits as an optional
// last argument. The layout rows give expected numbers, while the renderer tests search the output
// for markers, line ends, raster sizes and colour numbers. checkerFrame supplies test pictures to
// the renderer and to the PNG round trip.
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

// The first row, traced: 1280 x 1024 pixels over 160 x 64 cells make cells of 8 x 16, and one row
// stays free, which leaves 1280 x 1008. The sides allow 1280 / 320 = 4 and 1008 / 200 = 5, so the
// factor is 4, the picture 1280 x 800 and the top margin (1008 - 800) / 2 = 104.
TEST_P(FrameLayouts, ScaledAndCentred) {
    const LayoutCase& c = GetParam();
    const FrameLayout got = layoutFrame(c.width, c.height, c.graphics, c.area);
    const FrameLayout& want = c.expected;
    // Whole division: 647 pixels over 80 columns give 8, and the 7 left over are not part of the
    // area.
    EXPECT_EQ(got.cellWidth, want.cellWidth);
    EXPECT_EQ(got.cellHeight, want.cellHeight);
    EXPECT_EQ(got.columns, want.columns);
    EXPECT_EQ(got.rows, want.rows);
    EXPECT_EQ(got.areaWidth, want.areaWidth);
    // For sixel the height is cut to a multiple of six: 59 rows of 20 are 1180 pixels, of which
    // 1176 are used, and the top margin becomes 88 instead of 90.
    EXPECT_EQ(got.areaHeight, want.areaHeight);
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    // When not even factor 1 fits, both sides shrink by the tighter ratio: 1024 x 768 in 640 x 384
    // becomes 512 x 384, as 384 / 768 is less than 640 / 1024.
    EXPECT_EQ(got.width, want.width);
    // The 667 x 400 row guards the rounding: 640 * 400 / 667 is about 383.8, and cutting that off
    // would leave the picture one line short of 384.
    EXPECT_EQ(got.height, want.height);
}

// Expected: cell size, area in cells and pixels, then the picture's left, top, width, height.
INSTANTIATE_TEST_SUITE_P(
    Video, FrameLayouts,
    testing::Values(LayoutCase{"mode 13h in a 1280 x 1024 window: four times, centred",
                               320,
                               200,
                               TerminalGraphics::Kitty,
                               {160, 64, 1280, 1024},
                               {8, 16, 160, 63, 1280, 1008, 0, 104, 1280, 800}},
                    LayoutCase{"the larger whole factor of the two sides does not fit",
                               320,
                               200,
                               TerminalGraphics::Kitty,
                               {200, 60, 2000, 1200},
                               {10, 20, 200, 59, 2000, 1180, 200, 90, 1600, 1000}},
                    LayoutCase{"sixel centres in whole bands of six rows",
                               320,
                               200,
                               TerminalGraphics::Sixel,
                               {200, 60, 2000, 1200},
                               {10, 20, 200, 59, 2000, 1176, 200, 88, 1600, 1000}},
                    LayoutCase{"no whole factor fits: shrunk to the height",
                               1024,
                               768,
                               TerminalGraphics::Sixel,
                               {80, 25, 640, 400},
                               {8, 16, 80, 24, 640, 384, 64, 0, 512, 384}},
                    LayoutCase{"no whole factor fits: shrunk to the width",
                               1024,
                               768,
                               TerminalGraphics::Iterm2,
                               {64, 100, 512, 1600},
                               {8, 16, 64, 99, 512, 1584, 0, 600, 512, 384}},
                    LayoutCase{"shrunk, both sides tie: the full height, no row short",
                               667,
                               400,
                               TerminalGraphics::Kitty,
                               {80, 25, 640, 400},
                               {8, 16, 80, 24, 640, 384, 0, 0, 640, 384}},
                    LayoutCase{"unknown pixel size: cells of 10 x 20",
                               640,
                               480,
                               TerminalGraphics::Kitty,
                               {80, 25, 0, 0},
                               {10, 20, 80, 24, 800, 480, 80, 0, 640, 480}},
                    LayoutCase{"symbols fill the cells the same way",
                               640,
                               480,
                               TerminalGraphics::SymbolsTrueColor,
                               {80, 50, 640, 800},
                               {8, 16, 80, 49, 640, 784, 0, 152, 640, 480}},
                    LayoutCase{"pixels beyond the last whole cell are not used",
                               320,
                               200,
                               TerminalGraphics::Symbols256,
                               {80, 25, 80 * 8 + 7, 25 * 17 + 16},
                               {8, 17, 80, 24, 640, 408, 0, 4, 640, 400}}));

// Makes a picture in which errors show: red is a board of 8 x 8 squares, green follows the column
// and blue the row, so shifted or swapped pixels change the values. Past 255 a coordinate starts
// again at 0.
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
        // A marker alone could come from an empty picture; the size shows that data follows.
        EXPECT_GT(out.size(), 500u) << static_cast<int>(c.graphics);
    }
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
    // Twelve rows less the free one are 11 rows of symbols, with 10 line feeds between them. One
    // more could scroll the picture.
    EXPECT_LE(lineFeeds, 10u) << "the last row stays free, nothing scrolls";
}

TEST(FrameRenderer, KittyPicturesAreDeletedWithTheFrame) {
    EXPECT_NE(clearFrameSequence(TerminalGraphics::Kitty).find("\033_Ga=d,d=A\033\\"),
              std::string::npos)
        << "placements and image data";
    // The delete command belongs to kitty's protocol; for sixel, clearing the screen has to do.
    EXPECT_EQ(clearFrameSequence(TerminalGraphics::Sixel).find("\033_G"), std::string::npos);
    EXPECT_NE(clearFrameSequence(TerminalGraphics::Sixel).find("\033[2J"), std::string::npos);
}

TEST(FramePng, RoundTripKeepsEveryPixel) {
    // Neither side is a multiple of 4 or 8, so a mistake in row length or padding would show.
    const FrameImage frame = checkerFrame(37, 23);
    const auto png = encodePng(frame);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    const auto back = decodePng(png);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, 37);
    EXPECT_EQ(back->height, 23);
    EXPECT_EQ(back->rgb, frame.rgb);
    // Forty bytes hold the 8-byte signature and the 25-byte header chunk but not the pixels, so
    // decoding must return nothing, not a partial picture.
    EXPECT_FALSE(decodePng(std::vector<std::uint8_t>(png.begin(), png.begin() + 40)).has_value());
    EXPECT_TRUE(encodePng(FrameImage{}).empty());
}

/// The raster of the sixel image in `out`: width and height, 0 x 0 where there is none.
std::pair<int, int> sixelRaster(const std::string& out) {
    const std::size_t at = out.find("\033P0;1;0q\"1;1;");
    int width = 0;
    int height = 0;
    // The npos test has to come first, since adding npos to the pointer would leave the string.
    // sscanf returns 2 when both numbers were read; anything else counts as no image.
    if (at == std::string::npos ||
        std::sscanf(out.c_str() + at, "\033P0;1;0q\"1;1;%d;%d", &width, &height) != 2)
        return {0, 0};
    return {width, height};
}

// Tries each window with each answer; the factor is the smaller of what the window and the limit
// allow. In the 1304 x 868 window cells are 13 x 27, the sixel area is 1300 x 834 and four times
// fits; a limit of 1000 cuts that to 1000 / 320 = 3.
TEST(FrameRenderer, SixelWithinTheTerminalsLargestAndTheFactorAsLargeAsFits) {
    struct Answer {
        const char* what;
        int width; // XTSMGRAPHICS, the size now; 0: no answer
        int height;
        int mostWidth = 0; // the size at most
        int mostHeight = 0;
    };
    struct Window {
        TerminalArea area;
        // Matched to the answers by index, so a new row among the first four would shift the
        // expected values. The later answers have their own branches in the loop.
        int factors[4]; // for each of the first four answers
    };
    const Answer answers[] = {
        {"1000 x 1000", 1000, 1000},
        {"1000 x 864", 1000, 864},
        {"2000 x 2000", 2000, 2000},
        {"no answer: xterm's 1000 x 1000", 0, 0},
        {"1000 x 768 now, 2000 x 2000 at most", 1000, 768, 2000, 2000},
        {"2000 x 500: the height decides", 2000, 500},
        {"961 wide: the blank cells right of the picture are left out", 961, 1000},
    };
    // Cells of 10 x 21, 13 x 27 and 10 x 20; the picture is 320 x 200.
    const Window windows[] = {
        {{80, 24, 804, 504}, {2, 2, 2, 2}},
        {{100, 32, 1304, 868}, {3, 3, 4, 3}},
        {{160, 50, 1604, 1004}, {3, 3, 4, 3}},
    };
    const FrameImage frame = checkerFrame(320, 200);
    for (const Window& w : windows)
        for (std::size_t a = 0; a < std::size(answers); ++a) {
            const Answer& answer = answers[a];
            SCOPED_TRACE(std::string(answer.what) + " in " + std::to_string(w.area.widthPixels) +
                         " x " + std::to_string(w.area.heightPixels));
            const TerminalDescription terminal{.term = "xterm",
                                               .replies = {.answered = true,
                                                           .sixel = true,
                                                           .version = "XTerm(379)",
                                                           .sixelWidth = answer.width,
                                                           .sixelHeight = answer.height,
                                                           .sixelMostWidth = answer.mostWidth,
                                                           .sixelMostHeight = answer.mostHeight,
                                                           .colourRegisters = 1024}};
            ASSERT_EQ(chooseTerminalGraphics(terminal), TerminalGraphics::Sixel);
            const SixelLimits limits = sixelLimits(terminal);
            // Repeats the rule under test: the size at most wins over the size now, and with
            // neither the limit is 1000.
            const int maxWidth = answer.mostWidth ? answer.mostWidth
                                 : answer.width   ? answer.width
                                                  : 1000;
            const int maxHeight = answer.mostHeight ? answer.mostHeight
                                  : answer.height   ? answer.height
                                                    : 1000;
            const auto [width, height] =
                sixelRaster(renderFrame(frame, TerminalGraphics::Sixel, w.area, limits));
            EXPECT_GT(width, 0);
            EXPECT_LE(width, maxWidth);
            EXPECT_LE(height, maxHeight);
            const FrameLayout layout =
                layoutFrame(320, 200, TerminalGraphics::Sixel, w.area, limits);
            // Cross-multiplied, which compares the proportions without a division that could hide
            // a remainder.
            EXPECT_EQ(layout.height * 320, layout.width * 200) << "a whole factor both ways";
            const int factor = layout.width / 320;
            if (a < 4) {
                EXPECT_EQ(factor, w.factors[a]);
            } else if (a == 4) {
                EXPECT_EQ(factor, w.factors[2]) << "the size at most counts";
            } else if (a == 5) {
                EXPECT_EQ(factor, 2) << "a third of 200 rows more would not fit 500";
            } else {
                // 961 / 320 is 3, but the first window itself allows just 2, hence the minimum.
                EXPECT_EQ(factor, std::min(w.factors[0], 3)) << "960 of 961 fit";
            }
            // Centred in the whole area, not only in what the limit leaves.
            EXPECT_LE(std::abs(2 * layout.left + layout.width - layout.areaWidth), 1);
            // Twice the margin plus the picture should be the whole area; a difference of 1 is
            // allowed for an odd remainder that cannot be split.
            EXPECT_LE(std::abs(2 * layout.top + layout.height - layout.areaHeight), 1);
        }
}

TEST(FrameRenderer, SixelOfTooSmallALimitIsNoImageAndFewRegistersMergeColours) {
    const FrameImage frame = checkerFrame(320, 200);
    const TerminalArea area{80, 24, 804, 504};
    // Cells here are 10 x 21 pixels, larger than the 4 x 4 limit.
    EXPECT_EQ(sixelRaster(renderFrame(frame, TerminalGraphics::Sixel, area, {4, 4, 256})),
              std::make_pair(0, 0))
        << "not even one cell of the picture fits: no image at all";

    // 256 colours in blocks.
    FrameImage palette;
    palette.width = 320;
    palette.height = 200;
    palette.rgb.resize(320 * 200 * 3);
    for (std::size_t i = 0; i < 320 * 200; ++i) {
        // Blocks of 20 x 13 pixels, 16 to a row: pixel (319, 199) has 319 / 20 = 15 and 199 / 13 =
        // 15, so its index is 15 + 15 * 16 = 255. The last row of blocks is just 5 lines high.
        const std::size_t index = (i % 320 / 20 + i / 320 / 13 * 16) % 256;
        palette.rgb[i * 3] = std::uint8_t(index * 4 % 256);
        palette.rgb[i * 3 + 1] = std::uint8_t(index / 4 * 16 % 256);
        // Blue differs for each index, so the 256 colours stay distinct even where red and green
        // repeat.
        palette.rgb[i * 3 + 2] = std::uint8_t(255 - index);
    }
    // The third limit is the number of colour registers, so 256 colours have to be merged into 16.
    const std::string out = renderFrame(palette, TerminalGraphics::Sixel, area, {0, 0, 16});
    std::set<std::string> registers;
    for (std::size_t at = out.find('#'); at != std::string::npos; at = out.find('#', at + 1)) {
        const std::size_t end = out.find_first_not_of("0123456789", at + 1);
        // In sixel data a number followed by a semicolon defines a register, while one without it
        // selects a register for drawing. The set ignores repeated definitions.
        if (end != std::string::npos && out[end] == ';')
            registers.insert(out.substr(at + 1, end - at - 1));
    }
    EXPECT_GT(registers.size(), 1u);
    EXPECT_LE(registers.size(), 16u);
    EXPECT_GT(sixelRaster(out).first, 0);
}

} // namespace
} // namespace pixva
