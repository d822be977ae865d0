// SPDX-License-Identifier: GPL-3.0-or-later
// Paging and marking in a real terminal.
#include "tests/e2e/app_session.hpp"
#include "tests/support/resource_fixture.hpp"

#include <gtest/gtest.h>

namespace pixva::test {
namespace {

// Pages, moves and marks in a list of 4000 entries, shown 21 at a time on screen rows 3 to 23.
// Since 190 full pages hold 3990 entries, the last page starts at 3991 and has only ten rows, down
// to row 12. This helper checks the rows below them: columns 2 to 30 must hold spaces on
// background 0, so a leftover focus bar is found as well as leftover text.
bool listRowsBlank(AppSession& s, int first, int last) {
    for (int row = first; row <= last; ++row) {
        if (s.term().text(2, row, 29) != std::string(29, ' '))
            return false;
        for (int column = 2; column <= 30; ++column)
            if (s.term().background(column, row) != 0)
                return false;
    }
    return true;
}

TEST(AppListTest, LastPageShowsTenRowsAndBlankRowsBelow) {
    AppSession s;
    ASSERT_TRUE(s.startOnMainScreen());

    s.term().sendKey(Key::End);
    ASSERT_TRUE(s.term().waitFor([&] { return s.listRow(3).starts_with("3991"); }));
    EXPECT_EQ(s.focusedScreenRow(), 3);
    EXPECT_EQ(s.listRow(12), "4000              0");
    EXPECT_TRUE(listRowsBlank(s, 13, 23)) << s.term().dump();

    s.term().sendKey(Key::PageUp);
    // A full page back: 3991 - 21 = 3970 on row 3, and so 3990 on row 23.
    ASSERT_TRUE(s.term().waitFor([&] { return s.listRow(3).starts_with("3970"); }));
    EXPECT_TRUE(s.listRow(23).starts_with("3990"));

    s.term().sendKey(Key::PageDown);
    ASSERT_TRUE(s.term().waitFor([&] { return s.listRow(3).starts_with("3991"); }));
    EXPECT_TRUE(listRowsBlank(s, 13, 23)) << "Page Down onto the last page blanks as End does";

    s.term().sendKey(Key::PageDown); // on the last page: nothing
    s.term().sendKey(Key::Down);
    // Keys are handled in order, so a focus one row below the top shows that the second Page Down
    // changed neither page nor focus.
    ASSERT_TRUE(s.waitForFocusRow(4));
    EXPECT_TRUE(s.listRow(3).starts_with("3991"));

    s.term().sendKey(Key::Home);
    ASSERT_TRUE(s.term().waitFor([&] { return s.listRow(3).starts_with("1 "); }));
    EXPECT_EQ(s.focusedScreenRow(), 3);
    EXPECT_EQ(s.quit(), 0);
}

TEST(AppListTest, SpaceOnTheLastRowOfAPageMarksWithoutMoving) {
    AppSession s;
    ASSERT_TRUE(s.startOnMainScreen(30));
    for (int i = 0; i < 21; ++i) // one more than the page allows
        s.term().sendKey(Key::Down);
    ASSERT_TRUE(s.waitForFocusRow(23));

    s.term().sendKey(Key::Space);
    ASSERT_TRUE(s.term().waitFor([&] { return s.term().cellText(2, 23) == "►"; }));
    EXPECT_EQ(s.term().colours(2, 23), (CellColours{10, 0}));
    EXPECT_EQ(s.focusedScreenRow(), 23);
    // Only the focused row may get the mark, not the one above it.
    EXPECT_EQ(s.term().cellText(2, 22), " ");

    s.term().sendKey(Key::Up);
    s.term().sendKey(Key::Space); // marks row 20 and moves back down
    // Away from the last row Space does move on: Up led to row 22, the mark appears there, and the
    // focus returns to row 23.
    ASSERT_TRUE(s.term().waitFor([&] { return s.term().cellText(2, 22) == "►"; }));
    EXPECT_TRUE(s.waitForFocusRow(23));
    EXPECT_EQ(s.quit(), 0);
}

TEST(AppListTest, SpaceOnRow3999DoesNothing) {
    AppSession s;
    ASSERT_TRUE(s.startOnMainScreen());
    s.term().sendKey(Key::End);
    // Nine steps lead from row 3 to row 12, the last entry; the other three must not pass it.
    for (int i = 0; i < 12; ++i)
        s.term().sendKey(Key::Down);
    ASSERT_TRUE(s.waitForFocusRow(12));
    EXPECT_TRUE(s.listRow(12).starts_with("4000"));

    // Up makes the outcome visible: had Space moved the focus on to row 13, Up would bring it back
    // to 12 and not to 11.
    s.term().sendKey(Key::Space);
    s.term().sendKey(Key::Up);
    ASSERT_TRUE(s.waitForFocusRow(11)) << "Space left the focus on row 3999";
    EXPECT_TRUE(listRowsBlank(s, 13, 23));
    EXPECT_EQ(s.quit(), 0);
}

} // namespace
} // namespace pixva::test
