// SPDX-License-Identifier: GPL-3.0-or-later
// Starting and ending the interactive program in a real terminal.
#include "tests/e2e/app_session.hpp"
#include "tests/support/resource_fixture.hpp"

#include <gtest/gtest.h>

namespace pixva::test {
namespace {

// Builds a three-image resource and checks what the program shows on starting with it, without it,
// or with arguments it cannot use. Each scenario prepares the folder first, since the program gets
// its argument at the start. It then reads list, panels and check boxes, and ends the program to
// check its exit status.
ResourceFixture smallResource() {
    ResourceFixture f;
    f.hiRes = 1;
    f.fillDistinctPalettes();
    f.images.push_back(patternImage("SHIP", 4, 3, 1));
    f.images.push_back(patternImage("ROCK", 5, 2, 2));
    f.images.push_back(patternImage("STAR", 3, 3, 3));
    return f;
}

TEST(AppStartTest, WithoutArgumentShowsAnEmptyDirectoryAndEndsWithStatusZero) {
    AppSession s;
    s.start();
    ASSERT_TRUE(s.waitForMainScreen()) << s.term().dump();
    EXPECT_EQ(s.focusedScreenRow(), 3);
    EXPECT_EQ(s.listRow(3), "1                 0");
    // Empty entries are still numbered and have offset 0; screen rows 3 to 23 make 21 of them.
    EXPECT_EQ(s.listRow(23), "21                0");
    // Row 4 is read because row 3 has the focus bar and its colours.
    EXPECT_TRUE(s.term().spanHasColours(3, 4, 2, kRowColours));
    EXPECT_EQ(s.panelValue(3), "");
    EXPECT_EQ(s.panelValue(5), "0");
    EXPECT_EQ(s.term().cellText(66, 15), "X");
    EXPECT_EQ(s.term().cellText(66, 16), " ");
    EXPECT_EQ(s.term().cellText(66, 17), "X");
    EXPECT_EQ(s.term().bells(), 0);
    EXPECT_NE(s.term().mouseMode(), 0) << "mouse reporting is on while the program runs";

    s.term().sendKey(Key::AltX);
    // The pressed label shows only before the program ends, so it is waited for ahead of the exit.
    EXPECT_TRUE(s.term().waitFor([&] { return s.term().spanHasColours(1, 25, 16, kPressedLabel); }))
        << "exit label shown pressed";
    EXPECT_EQ(s.term().waitForExit(), 0);
    EXPECT_EQ(s.term().mouseMode(), 0) << "mouse reporting is off again";
    EXPECT_TRUE(s.term().cursorVisible());
}

TEST(AppStartTest, WithAResourceShowsItsDirectoryAndItsHiResSetting) {
    AppSession s;
    smallResource().write(s.file("GAME.RES"));
    s.start({"GAME.RES"});
    ASSERT_TRUE(s.waitForMainScreen()) << s.term().dump();
    EXPECT_EQ(s.listRow(3), "1    SHIP         71702");
    // STAR starts 74 bytes after SHIP: 4 x 3 and 5 x 2 pixels give 22, plus 26 for each of the two
    // images before it.
    EXPECT_EQ(s.listRow(5), "3    STAR         71776");
    EXPECT_EQ(s.listRow(6), "4                 0");
    EXPECT_EQ(s.focusedScreenRow(), 3);
    EXPECT_EQ(s.panelValue(3), "GAME.RES");
    EXPECT_EQ(s.panelValue(4), "PixelVaultMaker220");
    EXPECT_EQ(s.panelValue(5), "3");
    EXPECT_EQ(s.panelValue(12), "4") << "width of the focused image";
    EXPECT_EQ(s.term().cellText(66, 16), "X") << "HiRes taken from the file";
    EXPECT_EQ(s.quit(), 0);
}

TEST(AppStartTest, UnloadableArgumentsShowTheLoadMessageFirst) {
    struct Case {
        const char* what;
        std::string argument;
        bool beep;
    };
    const Case cases[] = {
        {"a file without the identification", "FOREIGN.RES", false},
        {"a missing file", "NONE.RES", true},
        {"a name longer than 79 characters", std::string(76, 'r') + ".RES", false},
    };
    for (const Case& c : cases) {
        AppSession s;
        writeFileBytes(s.file("FOREIGN.RES"), std::vector<std::uint8_t>(72000, 'P'));
        // 76 + 4 = 80 characters, one over the limit. The file itself is a good resource, so only
        // its name can stop the load.
        smallResource().write(s.file(std::string(76, 'r') + ".RES"));
        s.start({c.argument});
        EXPECT_TRUE(s.term().waitFor([&] { return s.messageBoxShows("Resource konnte nicht"); }))
            << c.what << "\n"
            << s.term().dump();
        // Looked at while the message stands: the main screen must not be drawn yet.
        EXPECT_NE(s.term().text(1, 25, 16), " Beenden: ALT+X ") << c.what;
        ASSERT_TRUE(s.waitForMainScreen()) << c.what;
        EXPECT_EQ(s.panelValue(3), "") << c.what;
        EXPECT_EQ(s.panelValue(5), "0") << c.what;
        EXPECT_EQ(s.listRow(3), "1                 0") << c.what;
        EXPECT_EQ(s.term().bells() > 0, c.beep) << c.what;
        EXPECT_EQ(s.quit(), 0) << c.what;
    }
}

// The same file loads when given alone, so the empty directory and the unchecked HiRes box come
// from the second argument.
TEST(AppStartTest, TwoArgumentsAreIgnored) {
    AppSession s;
    smallResource().write(s.file("GAME.RES"));
    s.start({"GAME.RES", "GAME.RES"});
    ASSERT_TRUE(s.waitForMainScreen());
    EXPECT_EQ(s.panelValue(5), "0");
    EXPECT_EQ(s.listRow(3), "1                 0");
    EXPECT_EQ(s.term().cellText(66, 16), " ");
    EXPECT_EQ(s.quit(), 0);
}

// The label's text covers columns 1 to 16, but a click on column 17 still counts; 18 is the first
// column tried that does not.
TEST(AppStartTest, ClickOnTheExitLabelEnds) {
    AppSession s;
    ASSERT_TRUE(s.startOnMainScreen());
    s.term().click(18, 25); // beside the label: nothing
    // The focus move proves the program still runs, so the exit below can only come from the
    // second click.
    s.term().sendKey(Key::Down);
    ASSERT_TRUE(s.waitForFocusRow(4));
    s.term().click(17, 25);
    EXPECT_EQ(s.term().waitForExit(), 0);
}

} // namespace
} // namespace pixva::test
