// SPDX-License-Identifier: GPL-3.0-or-later
// Clicks a real terminal delivers in one read: the press and its release together, as a fast
// click or a click made while a command pauses arrives.
#include "tests/e2e/app_session.hpp"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>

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

std::string leftClick(int column, int row) {
    const std::string cell = std::to_string(column) + ";" + std::to_string(row);
    return "\x1b[<0;" + cell + "M\x1b[<0;" + cell + "m";
}

TEST(AppQuickClickTest, TwoClicksBackToBackAreBothActedOn) {
    struct Case {
        const char* what;
        std::chrono::milliseconds gap; // 0: both clicks in one write
    };
    for (const Case c : {Case{"one write", std::chrono::milliseconds(0)},
                         Case{"5 ms apart", std::chrono::milliseconds(5)}}) {
        AppSession s;
        ASSERT_TRUE(s.startOnMainScreen()) << c.what;
        // HiRes (row 16) starts unchecked, Sort (row 17) checked; each click toggles its box.
        const std::string first = leftClick(66, 16);
        const std::string second = leftClick(66, 17);
        if (c.gap.count() == 0) {
            s.term().send(first + second);
        } else {
            s.term().send(first);
            std::this_thread::sleep_for(c.gap);
            s.term().send(second);
        }
        EXPECT_TRUE(s.term().waitFor([&] { return s.term().cellText(66, 16) == "X"; }))
            << c.what << ": the first click\n"
            << s.term().dump();
        EXPECT_TRUE(s.term().waitFor([&] { return s.term().cellText(66, 17) == " "; }))
            << c.what << ": the second click\n"
            << s.term().dump();
        // Each click once: neither box toggles back by itself.
        s.term().settle(std::chrono::milliseconds(600));
        EXPECT_EQ(s.term().cellText(66, 16), "X") << c.what;
        EXPECT_EQ(s.term().cellText(66, 17), " ") << c.what;
        EXPECT_EQ(s.quit(), 0) << c.what;
    }
}

TEST(AppQuickClickTest, TwoClicksOnOneBoxToggleItTwice) {
    AppSession s;
    ASSERT_TRUE(s.startOnMainScreen());
    s.term().send(leftClick(66, 16) + leftClick(66, 16) + leftClick(66, 15));
    // The Log box (row 15) starts checked; its click comes last, after both on HiRes.
    ASSERT_TRUE(s.term().waitFor([&] { return s.term().cellText(66, 15) == " "; }))
        << s.term().dump();
    s.term().settle(std::chrono::milliseconds(600));
    EXPECT_EQ(s.term().cellText(66, 16), " ") << "HiRes toggled on and off again";
    EXPECT_EQ(s.quit(), 0);
}

} // namespace
} // namespace pixva::test
