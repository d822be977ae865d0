// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse as the main loop reads it: text cells from pixel positions, buttons, no mouse.
#include "app/command_code.hpp"
#include "tests/app/app_harness.hpp"

#include <gtest/gtest.h>

namespace pixva::test {
namespace {

TEST(MouseInterfaceTest, PixelPositionsBecomeTextCells) {
    struct Case {
        std::uint16_t x, y;
        std::uint16_t column, row;
    };
    const Case cases[] = {
        {0, 0, 1, 1}, {7, 7, 1, 1}, {8, 8, 2, 2}, {632, 192, 80, 25}, {639, 199, 80, 25}};
    for (const Case& c : cases) {
        ScriptedConsole sc;
        MouseInterface mouse(sc.console);
        ASSERT_TRUE(mouse.resetMouse());
        sc.device.pushMouse({c.x, c.y, 5});
        EXPECT_EQ(mouse.mouseColumn(), c.column) << c.x;
        EXPECT_EQ(mouse.mouseRow(), c.row) << c.y;
        EXPECT_EQ(mouse.mouseButtons(), 5) << "all buttons held are reported together";
    }
}

TEST(MouseInterfaceTest, PointerCountPairsHideAndShow) {
    ScriptedConsole sc;
    MouseInterface mouse(sc.console);
    mouse.resetMouse();
    EXPECT_EQ(mouse.pointerLevel(), 0);
    mouse.showMouseCursor(); // a driver never goes beyond shown
    mouse.hideMouseCursor();
    EXPECT_LT(mouse.pointerLevel(), 0);
    mouse.showMouseCursor();
    EXPECT_EQ(mouse.pointerLevel(), 0);
    mouse.releaseMouse();
    EXPECT_FALSE(sc.device.mouseEnabled);
}

TEST(MouseInterfaceTest, WithoutMouseSupportButtonsReadZeroAndKeysStillWork) {
    AppHarness h;
    h.device.mouseAvailable = false;
    h.startUp();
    EXPECT_FALSE(h.mouse.available());
    h.device.gated = true;
    h.device.pushMouse({65 * 8, 15 * 8, 1}); // would be a click on the HiRes box
    h.device.pushKey(keys::Down);
    h.device.pushKey(keys::AltX);
    h.loop.run();
    EXPECT_EQ(h.state.options.hiRes, 0);
    EXPECT_EQ(h.state.focusIndex, 1);
}

} // namespace
} // namespace pixva::test
