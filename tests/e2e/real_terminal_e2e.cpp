// SPDX-License-Identifier: GPL-3.0-or-later
// The picture in real terminals on a virtual X display: xterm as a VT340 with sixel, and kitty
// where its OpenGL starts in software. Keys go in through the X server, the screen comes back
// as a screenshot; the picture must stand in it scaled by a whole factor, centred on black and
// in its palette's colours. Skipped with a message where the X tools are missing.

#include "tests/support/real_terminal.hpp"

#include <gtest/gtest.h>

namespace pixva::test {
namespace {

TEST_F(RealTerminal, XtermAsVt340ShowsThePictureInSixelScaledAndCentred) {
    if (!haveTool("xterm"))
        GTEST_SKIP() << "xterm is not installed (scripts/setup.sh installs it)";
    // 160 x 50 cells of the fixed font; sixel found by asking, not by a variable. On white, so
    // that the black around the picture is the program's.
    Child terminal({"xterm", "-ti", "vt340", "-xrm", "XTerm*decTerminalID: vt340", "-xrm",
                    "XTerm*numColorRegisters: 256", "-xrm", "XTerm*maxGraphicSize: 2000x2000",
                    "-geometry", "160x50+0+0", "-bg", "white", "-fg", "black", "-e",
                    PtyTerminal::pixvaPath(), "ART.RES"},
                   environment(), dir_.path());
    ASSERT_TRUE(waitForScreen(*display_, dir_.path(), showsMainScreen, std::chrono::seconds(60)))
        << "the main screen never showed";
    expectPictureInTerminal(*display_, dir_, picture_, 50, kSixelTolerance, "xterm.png");
}

TEST_F(RealTerminal, KittyShowsThePictureScaledAndCentred) {
    if (!haveTool("kitty"))
        GTEST_SKIP() << "kitty is not installed (scripts/setup.sh installs it)";
    std::vector<std::string> env = environment();
    env.push_back("LIBGL_ALWAYS_SOFTWARE=1");
    Child terminal(kittyArguments("pixvakitty", {PtyTerminal::pixvaPath(), "ART.RES"}), env,
                   dir_.path());
    // Kitty needs OpenGL 3.3; without it, it ends at once.
    const bool started =
        waitForScreen(
            *display_, dir_.path(),
            [&](const FrameImage& shot) { return terminal.ended() || showsMainScreen(shot); },
            std::chrono::seconds(60)) &&
        !terminal.ended();
    if (!started)
        GTEST_SKIP() << "kitty does not start on this display (no OpenGL 3.3 in software?)";
    expectPictureInTerminal(*display_, dir_, picture_, 0, kKittyTolerance, "kitty.png");
}

TEST_F(RealTerminal, XtermWithDefaultResourcesWiderThanItsLargestSixelShowsThePicture) {
    if (!haveTool("xterm"))
        GTEST_SKIP() << "xterm is not installed (scripts/setup.sh installs it)";
    // 220 x 66 cells of 6 x 13: 1320 x 858 pixels, room for the picture four times, but xterm
    // takes no sixel image larger than 1000 x 1000: three times it must be. A display wide
    // enough for the window.
    display_ = std::make_unique<VirtualDisplay>("1600x1000");
    ASSERT_TRUE(display_->ready()) << "Xvfb did not start";
    Child terminal({"xterm", "-ti", "vt340", "-geometry", "220x66+0+0", "-bg", "white", "-fg",
                    "black", "-e", PtyTerminal::pixvaPath(), "ART.RES"},
                   environment(), dir_.path());
    ASSERT_TRUE(waitForScreen(*display_, dir_.path(), showsMainScreen, std::chrono::seconds(60)))
        << "the main screen never showed";
    expectPictureInTerminal(*display_, dir_, picture_, 66, kSixelTolerance, "xterm-wide.png", 1000);
}

} // namespace
} // namespace pixva::test
