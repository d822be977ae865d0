// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Real terminals on a virtual X display, for the end-to-end tests of pictures: the display,
// the terminal's process, a test picture of known colours, and the check of a screenshot for
// it scaled by a whole factor and centred on black.

#include "platform/vga_colours.hpp"
#include "platform/video/frame_png.hpp"
#include "tests/support/pty_terminal.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/virtual_display.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace pixva::test {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 320;
constexpr int kHeight = 200;
// Sixel carries whole percents of each channel; kitty draws through OpenGL, whose software
// renderer is a few steps off along some columns.
constexpr int kSixelTolerance = 3;
constexpr int kKittyTolerance = 12;

inline bool near(const Rgb& a, const Rgb& b, int tolerance = kSixelTolerance) {
    for (std::size_t c = 0; c < 3; ++c)
        if (std::abs(a[c] - b[c]) > tolerance)
            return false;
    return true;
}

/// ART: sixteen blocks of 80 x 50 in colours 1-16, one pixel of colour 17 top left and one of
/// 18 bottom right, so that the factor shows in a single pixel too.
struct TestPicture {
    ResourceFixture fixture;
    std::vector<std::uint8_t> pixels;
    std::array<Rgb, 19> colours{};

    TestPicture() {
        // Far from the text screen's VGA colours, and from one another.
        static constexpr std::array<std::array<std::uint8_t, 3>, 18> kSixBit{{
            {45, 10, 0},
            {10, 45, 0},
            {0, 10, 45},
            {45, 45, 10},
            {10, 45, 45},
            {45, 10, 45},
            {63, 30, 10},
            {30, 63, 10},
            {10, 30, 63},
            {63, 10, 30},
            {30, 10, 63},
            {10, 63, 30},
            {55, 55, 30},
            {30, 55, 55},
            {55, 30, 55},
            {35, 35, 35},
            {58, 58, 58},
            {63, 0, 0},
        }};
        for (std::size_t i = 0; i < kSixBit.size(); ++i)
            for (std::size_t c = 0; c < 3; ++c) {
                fixture.palettes[0][(i + 1) * 3 + c] = kSixBit[i][c];
                colours[i + 1][c] = widenSixBit(kSixBit[i][c]);
            }
        pixels.resize(kWidth * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                pixels[std::size_t(y) * kWidth + x] = std::uint8_t(x / 80 + 4 * (y / 50) + 1);
        pixels.front() = 17;
        pixels.back() = 18;
        FixtureImage image = patternImage("ART", kWidth, kHeight);
        image.pixels = pixels;
        fixture.images.push_back(image);
    }
    Rgb at(int x, int y) const { return colours[pixels[std::size_t(y) * kWidth + x]]; }
};

struct Box {
    int left = 0, top = 0, right = -1, bottom = -1; // inclusive
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

/// The box of the pixels for which `wanted` holds.
inline std::optional<Box> boxWhere(const FrameImage& shot,
                                   const std::function<bool(const Rgb&)>& wanted) {
    Box box{shot.width, shot.height, -1, -1};
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            if (!wanted(pixelAt(shot, x, y)))
                continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x);
            box.bottom = std::max(box.bottom, y);
        }
    if (box.right < 0)
        return std::nullopt;
    return box;
}

/// The pixels of the picture's colours, and where they stand.
inline std::optional<Box> findPicture(const FrameImage& shot, const TestPicture& picture,
                                      int tolerance) {
    return boxWhere(shot, [&](const Rgb& p) {
        for (std::size_t i = 1; i < picture.colours.size(); ++i)
            if (near(p, picture.colours[i], tolerance))
                return true;
        return false;
    });
}

/// Kitty in a window of 960 x 650 with a white frame around its cells, so that the black
/// around a picture is the program's, then `command`.
inline std::vector<std::string> kittyArguments(const std::string& windowClass,
                                               const std::vector<std::string>& command = {}) {
    std::vector<std::string> argv{"kitty",
                                  "--config",
                                  "NONE",
                                  "-o",
                                  "initial_window_width=960",
                                  "-o",
                                  "initial_window_height=650",
                                  "-o",
                                  "remember_window_size=no",
                                  "-o",
                                  "font_size=10",
                                  "-o",
                                  "background=white",
                                  "-o",
                                  "window_padding_width=8",
                                  "--class",
                                  windowClass};
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}

/// Shows ART with Enter and checks the screenshot; `rows` is the window's height in cells, 0
/// where the terminal picks it. `largestSide` is the terminal's largest image, where it has one.
inline void expectPictureInTerminal(VirtualDisplay& display, TempDir& dir,
                                    const TestPicture& picture, int rows, int tolerance,
                                    const std::string& keepAs, int largestSide = 0) {
    // Keys go to the window under the pointer: there is no window manager.
    ASSERT_TRUE(display.run("mousemove 300 300"));
    ASSERT_TRUE(display.run("key Return"));
    const auto shot = waitForScreen(
        display, dir.path(),
        [&](const FrameImage& s) {
            const auto box = findPicture(s, picture, tolerance);
            return box && box->width() >= kWidth && box->width() % kWidth == 0 &&
                   box->height() % kHeight == 0 && !showsMainScreen(s);
        },
        std::chrono::seconds(60));
    ASSERT_TRUE(shot) << "no picture of a whole factor appeared";
    if (const char* keep = std::getenv("PIXVA_KEEP_SCREENSHOTS"))
        writeFileBytes(std::string(keep) + "/" + keepAs, encodePng(*shot));

    const Box box = *findPicture(*shot, picture, tolerance);
    const int factor = box.width() / kWidth;
    EXPECT_EQ(box.height(), kHeight * factor) << "the same factor both ways";
    int wrong = 0;
    for (int y = box.top; y <= box.bottom; ++y)
        for (int x = box.left; x <= box.right; ++x) {
            const Rgb want = picture.at((x - box.left) / factor, (y - box.top) / factor);
            const Rgb got = pixelAt(*shot, x, y);
            if (!near(got, want, tolerance) && ++wrong <= 3)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << got[0] << "," << got[1]
                              << "," << got[2] << " instead of " << want[0] << "," << want[1] << ","
                              << want[2];
        }
    EXPECT_EQ(wrong, 0) << "pixels of the picture in other colours (factor " << factor << ")";

    // Black around it as far as the terminal's cells go, on every side.
    const Rgb black{0, 0, 0};
    const int middleY = (box.top + box.bottom) / 2;
    const int middleX = (box.left + box.right) / 2;
    int left = box.left;
    while (left > 0 && pixelAt(*shot, left - 1, middleY) == black)
        --left;
    int right = box.right;
    while (right + 1 < shot->width && pixelAt(*shot, right + 1, middleY) == black)
        ++right;
    int top = box.top;
    while (top > 0 && pixelAt(*shot, middleX, top - 1) == black)
        --top;
    int bottom = box.bottom;
    while (bottom + 1 < shot->height && pixelAt(*shot, middleX, bottom + 1) == black)
        ++bottom;
    const int marginLeft = box.left - left;
    const int marginRight = right - box.right;
    const int marginTop = box.top - top;
    const int marginBottom = bottom - box.bottom;
    // Below also the free last row, of at most 64 pixels where the cells are not known.
    const int cellHeight = rows > 0 ? (bottom - top + 1) / rows : 32;
    const int slack = rows > 0 ? 6 : 32 + 6;
    EXPECT_GT(marginLeft + marginRight + marginTop + marginBottom, 0) << "no black around it";
    EXPECT_LE(std::abs(marginLeft - marginRight), 1) << "centred across";
    // The last row stays free; sixel bands cut up to five more rows.
    EXPECT_LE(std::abs(marginTop - (marginBottom - cellHeight)), slack)
        << "centred down: " << marginTop << " above, " << marginBottom << " below";
    const int usableWidth =
        largestSide > 0 ? std::min(right - left + 1, largestSide) : right - left + 1;
    const int usableHeight = largestSide > 0 ? std::min(bottom - top + 1 - cellHeight, largestSide)
                                             : bottom - top + 1 - cellHeight;
    EXPECT_TRUE(kWidth * (factor + 1) > usableWidth || kHeight * (factor + 1) > usableHeight)
        << "factor " << factor << " is not the largest that fits";

    ASSERT_TRUE(display.run("key space"));
    EXPECT_TRUE(waitForScreen(display, dir.path(), showsMainScreen, std::chrono::seconds(30)))
        << "a key gives the main screen back";
    ASSERT_TRUE(display.run("key alt+x"));
}

class RealTerminal : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "xwd", "convert"})
            if (!haveTool(tool))
                GTEST_SKIP() << tool << " is not installed (scripts/setup.sh installs it)";
        display_ = std::make_unique<VirtualDisplay>();
        if (!display_->ready())
            GTEST_FAIL() << "Xvfb did not start";
        picture_.fixture.write(dir_.file("ART.RES"));
    }
    std::vector<std::string> environment() const {
        // The terminals keep their settings and caches (kitty's, Mesa's shaders) in the home
        // folder: a fresh one inside the test's own.
        const std::string home = dir_.file("home");
        std::filesystem::create_directories(home);
        return {display_->variable(),
                "LC_ALL=C.UTF-8",
                "LANG=C.UTF-8",
                "PIXVA_GRAPHICS=",
                "TMUX=",
                "STY=",
                "KITTY_WINDOW_ID=",
                "COLORTERM=", // what the terminal itself sets, not the caller's
                "HOME=" + home,
                "XDG_CONFIG_HOME=" + home + "/.config",
                "XDG_CACHE_HOME=" + home + "/.cache",
                "XDG_DATA_HOME=" + home + "/.local/share",
                "XDG_STATE_HOME=" + home + "/.local/state"};
    }

    TempDir dir_;
    std::unique_ptr<VirtualDisplay> display_;
    TestPicture picture_;
};

} // namespace pixva::test
