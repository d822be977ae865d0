// SPDX-License-Identifier: GPL-3.0-or-later
// Keys in a real xterm on a virtual X display, with the resources it has out of the box: Alt+X,
// sent through the X server, ends the program whatever the locale makes of the Alt key.
// Skipped with a message where the X tools are missing.

#include "tests/support/pty_terminal.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/virtual_display.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace pixva::test {
namespace {

using Clock = std::chrono::steady_clock;

bool waitForEnd(Child& child, std::chrono::seconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!child.ended() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return child.ended();
}

TEST(RealTerminalKeys, AltXEndsTheProgramInADefaultXterm) {
    for (const char* tool : {"Xvfb", "xdotool", "xwd", "convert", "xterm"})
        if (!haveTool(tool))
            GTEST_SKIP() << tool << " is not installed (scripts/setup.sh installs it)";
    // Under UTF-8, xterm's default eight-bit Alt would make Alt+X the letter o with stroke.
    for (const char* locale : {"C.UTF-8", "C"}) {
        SCOPED_TRACE(locale);
        VirtualDisplay display;
        ASSERT_TRUE(display.ready()) << "Xvfb did not start";
        TempDir dir;
        const std::string home = dir.file("home");
        std::filesystem::create_directories(home);
        Child terminal({"xterm", "-geometry", "+0+0", "-e", PtyTerminal::pixvaPath()},
                       {display.variable(), std::string("LC_ALL=") + locale,
                        std::string("LANG=") + locale, "TMUX=", "STY=", "HOME=" + home,
                        "XDG_CONFIG_HOME=" + home + "/.config"},
                       dir.path());
        ASSERT_TRUE(waitForScreen(display, dir.path(), showsMainScreen, std::chrono::seconds(60)))
            << "the main screen never showed";
        // Keys go to the window under the pointer: there is no window manager.
        ASSERT_TRUE(display.run("mousemove 100 100"));
        ASSERT_TRUE(display.run("key alt+x"));
        EXPECT_TRUE(waitForEnd(terminal, std::chrono::seconds(15)))
            << "the program still runs after Alt+X";
    }
}

} // namespace
} // namespace pixva::test
