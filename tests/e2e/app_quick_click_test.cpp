// SPDX-License-Identifier: GPL-3.0-or-later
// Clicks a real terminal delivers in one read: the press and its release together, as a fast
// click or a click made while a command pauses arrives.
#include "tests/e2e/app_session.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace pixva::test {
namespace {

constexpr const char* kLeftClickOnF1 = "\x1b[<0;70;2M\x1b[<0;70;2m";

bool helpShown(AppSession& s) {
    return s.term().waitForText(1, "PixelVaultMaker-Anleitung");
}

TEST(AppQuickClickTest, PressAndReleaseInOneReadOnF1ShowTheHelp) {
    AppSession s;
    ASSERT_TRUE(s.startOnMainScreen());
    s.term().send(kLeftClickOnF1);
    ASSERT_TRUE(helpShown(s)) << s.term().dump();
    s.term().sendKey(Key::Space);
    ASSERT_TRUE(s.waitForMainScreen());
    // One click, one command: the help does not come back by itself.
    s.term().settle(std::chrono::milliseconds(300));
    EXPECT_EQ(s.term().text(1, 25, 16), " Beenden: ALT+X ");
    EXPECT_EQ(s.quit(), 0);
}

TEST(AppQuickClickTest, AClickWhileACommandPausesRunsAfterIt) {
    AppSession s;
    ASSERT_TRUE(s.startOnMainScreen());
    s.term().sendKey(Key::F8);
    // The message stands for the command's pause; the program reads nothing meanwhile.
    ASSERT_TRUE(s.term().waitFor([&] { return s.messageBoxShows("Datei PIXVA.H"); },
                                 std::chrono::seconds(10), std::chrono::milliseconds(0)));
    s.term().press(70, 2);
    s.term().release(70, 2);
    ASSERT_TRUE(helpShown(s)) << s.term().dump();
    EXPECT_TRUE(std::filesystem::exists(s.file("pixva.h")));
    s.term().sendKey(Key::Space);
    ASSERT_TRUE(s.waitForMainScreen());
    EXPECT_EQ(s.quit(), 0);
}

} // namespace
} // namespace pixva::test
