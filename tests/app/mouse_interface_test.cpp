// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse as the main loop reads it: text cells, buttons, no mouse.
#include "app/command_code.hpp"
#include "tests/app/app_harness.hpp"

#include <gtest/gtest.h>

namespace pixva::test {
namespace {

// Checks the mouse layer on a scripted console: positions arrive as text cells counted from 1,
// held buttons as one combined value, and reporting follows reset and release. The last test runs
// the main loop without mouse support.
TEST(MouseInterfaceTest, ReportsTheCellUnderThePointer) {
    struct Case {
        std::uint16_t column, row;
    };
    const Case cases[] = {{1, 1}, {2, 2}, {66, 16}, {80, 25}};
    for (const Case& c : cases) {
        ScriptedConsole sc;
        MouseInterface mouse(sc.console);
        ASSERT_TRUE(mouse.resetMouse());
        // The button value 5 is 4 + 1, two buttons at once, and must come through unreduced.
        sc.device.pushMouse({c.column, c.row, 5});
        EXPECT_EQ(mouse.mouseColumn(), c.column);
        EXPECT_EQ(mouse.mouseRow(), c.row);
        EXPECT_EQ(mouse.mouseButtons(), 5) << "all buttons held are reported together";
    }
}

TEST(MouseInterfaceTest, ResetSwitchesReportingOnAndReleaseOff) {
    ScriptedConsole sc;
    MouseInterface mouse(sc.console);
    EXPECT_TRUE(mouse.resetMouse());
    EXPECT_TRUE(sc.device.mouseEnabled);
    mouse.releaseMouse();
    EXPECT_FALSE(sc.device.mouseEnabled);
}

TEST(MouseInterfaceTest, WithoutMouseSupportButtonsReadZeroAndKeysStillWork) {
    AppHarness h;
    // Has to be set before startUp, so that the program starts without finding a mouse.
    h.device.mouseAvailable = false;
    h.startUp();
    EXPECT_FALSE(h.mouse.available());
    h.device.gated = true;
    h.device.pushMouse({66, 16, 1}); // would be a click on the HiRes box
    h.device.pushKey(keys::Down);
    h.device.pushKey(keys::AltX);
    h.loop.run();
    EXPECT_EQ(h.state.options.hiRes, 0);
    // Down still moves the focus from 0 to 1, so the ignored click did not hold up the keys behind
    // it.
    EXPECT_EQ(h.state.focusIndex, 1);
}

} // namespace
} // namespace pixva::test
