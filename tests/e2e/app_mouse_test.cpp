// SPDX-License-Identifier: GPL-3.0-or-later
// Clicks in a real terminal: the option boxes, the edges of the click regions, a held button.
#include "tests/e2e/app_session.hpp"
#include "tests/support/resource_fixture.hpp"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

namespace pixva::test {
namespace {

TEST(AppMouseTest, ClicksOnTheOptionBoxesToggleThem) {
    AppSession s;
    ASSERT_TRUE(s.startOnMainScreen());
    s.term().click(66, 16);
    EXPECT_TRUE(s.term().waitFor([&] { return s.term().cellText(66, 16) == "X"; }));
    s.term().click(79, 15);
    EXPECT_TRUE(s.term().waitFor([&] { return s.term().cellText(66, 15) == " "; }));
    s.term().click(65, 17);
    EXPECT_TRUE(s.term().waitFor([&] { return s.term().cellText(66, 17) == " "; }));
    s.term().click(66, 16);
    EXPECT_TRUE(s.term().waitFor([&] { return s.term().cellText(66, 16) == " "; }));
    EXPECT_EQ(s.term().cellText(66, 15), " ");
    EXPECT_EQ(s.quit(), 0);
}

TEST(AppMouseTest, HeldButtonOnHiResTogglesUntilReleased) {
    AppSession s;
    ASSERT_TRUE(s.startOnMainScreen());
    s.term().press(66, 16);
    for (const char* shown : {"X", " ", "X", " "})
        ASSERT_TRUE(s.term().waitFor([&] { return s.term().cellText(66, 16) == shown; },
                                     std::chrono::seconds(5), std::chrono::milliseconds(0)))
            << shown;
    s.term().release(66, 16);
    s.term().settle(std::chrono::milliseconds(500));
    const std::string settled = s.term().cellText(66, 16);
    s.term().settle(std::chrono::milliseconds(500));
    EXPECT_EQ(s.term().cellText(66, 16), settled) << "still toggling after the release";
    EXPECT_EQ(s.quit(), 0);
}

/// Pumps the terminal for `duration` whatever comes.
void hold(AppSession& s, std::chrono::milliseconds duration) {
    s.term().waitFor([] { return false; }, duration);
}

bool pictureShown(AppSession& s) {
    return s.term().text(1, 25, 16) != " Beenden: ALT+X ";
}

TEST(AppMouseTest, AClickHeldAQuarterSecondTogglesOnce) {
    AppSession s;
    ASSERT_TRUE(s.startOnMainScreen());
    // The release follows the press by the hold alone, however slowly the screen answers on a
    // loaded machine: a wait for the first toggle in between would stretch the hold.
    const auto pressed = std::chrono::steady_clock::now();
    s.term().press(66, 16);
    hold(s, std::chrono::milliseconds(250));
    s.term().release(66, 16);
    // The program may read the press at once and the release only after a stall: what it saw
    // held lasted at most until it has read the release.
    s.term().waitForInputRead();
    const auto held = std::chrono::steady_clock::now() - pressed;
    ASSERT_TRUE(s.term().waitFor([&] { return s.term().cellText(66, 16) == "X"; }));
    s.term().settle(std::chrono::milliseconds(600));
    if (held >= std::chrono::milliseconds(450))
        GTEST_SKIP() << "the machine held the button too long to tell one toggle from two";
    EXPECT_EQ(s.term().cellText(66, 16), "X");
    EXPECT_EQ(s.quit(), 0);
}

TEST(AppMouseTest, ThePictureOfAClickedRowStaysUntilTheNextClickOrKey) {
    struct Closing {
        const char* what;
        bool click; // else a key
    };
    for (const Closing c : {Closing{"click", true}, Closing{"key", false}}) {
        AppSession s;
        writeResource(s, 3);
        s.start({"GAME.RES"});
        ASSERT_TRUE(s.waitForMainScreen()) << c.what;
        s.term().click(10, 4);
        ASSERT_TRUE(s.term().waitFor([&] { return pictureShown(s); })) << c.what;
        hold(s, std::chrono::milliseconds(700));
        ASSERT_TRUE(pictureShown(s)) << c.what << ": the release does not close it";
        if (c.click)
            s.term().click(66, 16); // over the HiRes box, which must not toggle
        else
            s.term().sendKey(Key::Space);
        ASSERT_TRUE(s.waitForMainScreen()) << c.what;
        s.term().settle(std::chrono::milliseconds(300));
        EXPECT_EQ(s.focusedScreenRow(), 4) << c.what;
        EXPECT_FALSE(pictureShown(s)) << c.what << ": shown only once";
        EXPECT_EQ(s.term().cellText(66, 16), " ") << c.what;
        EXPECT_EQ(s.term().text(2, 4, 1), " ") << c.what << ": nothing marked";
        EXPECT_EQ(s.quit(), 0) << c.what;
    }
}

TEST(AppMouseTest, AClickClosesTheHelpScreen) {
    AppSession s;
    ASSERT_TRUE(s.startOnMainScreen());
    s.term().sendKey(Key::F1);
    ASSERT_TRUE(s.term().waitForText(1, "PixelVaultMaker-Anleitung"));
    s.term().click(66, 16);
    ASSERT_TRUE(s.waitForMainScreen()) << s.term().dump();
    s.term().settle(std::chrono::milliseconds(300));
    EXPECT_EQ(s.term().cellText(66, 16), " ") << "the closing click raised nothing";
    EXPECT_EQ(s.quit(), 0);
}

TEST(AppMouseTest, ClickRegionEdges) {
    AppSession s;
    ASSERT_TRUE(s.startOnMainScreen(30));

    // Column 30 of row 5 is still the list: row 2 is focused and its image shown until a key.
    s.term().click(30, 5);
    ASSERT_TRUE(s.term().waitFor([&] { return s.term().text(1, 25, 16) != " Beenden: ALT+X "; }))
        << s.term().dump();
    s.term().sendKey(Key::Escape);
    ASSERT_TRUE(s.waitForMainScreen());
    EXPECT_EQ(s.focusedScreenRow(), 5);

    // None of these raises anything; the Down that follows proves the focus stayed on row 5.
    struct Click {
        int column, row;
        MouseButton button;
    };
    const Click nothing[] = {
        {31, 5, MouseButton::Left}, {10, 2, MouseButton::Left},  {10, 24, MouseButton::Left},
        {80, 5, MouseButton::Left}, {64, 6, MouseButton::Left},  {70, 3, MouseButton::Left},
        {70, 4, MouseButton::Left}, {10, 9, MouseButton::Right}, {70, 7, MouseButton::Right}};
    for (const Click& c : nothing)
        s.term().click(c.column, c.row, c.button);
    s.term().sendKey(Key::Down);
    EXPECT_TRUE(s.waitForFocusRow(6)) << s.term().dump();
    EXPECT_EQ(s.term().text(36, 18, 20).find("Bildname"), std::string::npos) << "no prompt";
    EXPECT_EQ(s.quit(), 0);
}

TEST(AppMouseTest, ClickBelowTheLastPageFocusesRow3999) {
    AppSession s;
    ASSERT_TRUE(s.startOnMainScreen());
    s.term().sendKey(Key::End);
    ASSERT_TRUE(s.term().waitFor([&] { return s.listRow(3).starts_with("3991"); }));
    const int bells = s.term().bells();
    s.term().click(10, 23);
    ASSERT_TRUE(s.waitForFocusRow(12)) << s.term().dump();
    EXPECT_TRUE(s.term().waitFor([&] { return s.term().bells() > bells; }))
        << "an empty row only beeps";
    EXPECT_EQ(s.quit(), 0);
}

TEST(AppMouseTest, AltXWhileTheButtonIsHeldOnF8WritesTheHeaderThenEnds) {
    AppSession s;
    ASSERT_TRUE(s.startOnMainScreen(3));
    s.term().press(70, 11);
    // The pressed label beside the message box (columns 65 and 66 lie under the box).
    ASSERT_TRUE(s.term().waitFor([&] { return s.term().spanHasColours(67, 11, 13, kPressedLabel); },
                                 std::chrono::seconds(10), std::chrono::milliseconds(0)));
    s.term().sendKey(Key::AltX);
    EXPECT_EQ(s.term().waitForExit(), 0);
    EXPECT_TRUE(std::filesystem::exists(s.file("pixva.h")));
}

} // namespace
} // namespace pixva::test
