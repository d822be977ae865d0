// SPDX-License-Identifier: GPL-3.0-or-later
// The program in a terminal larger than its screen: the screen centred on black, clicks read
// through its place.
#include "tests/e2e/app_session.hpp"

#include <gtest/gtest.h>

namespace pixva::test {
namespace {

// 100 x 30: ten columns left and right, two rows above and three below.
constexpr int kColumns = 100;
constexpr int kRows = 30;
constexpr int kLeft = 10;
constexpr int kTop = 2;

/// Every cell outside the screen blank on a black the program set, not the terminal's own.
bool marginsBlack(const PtyTerminal& term) {
    for (int row = 1; row <= kRows; ++row)
        for (int column = 1; column <= kColumns; ++column) {
            const bool inside =
                column > kLeft && column <= kLeft + 80 && row > kTop && row <= kTop + 25;
            if (inside)
                continue;
            const VTermScreenCell cell = term.cell(column, row);
            if (VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) || term.background(column, row) != 0 ||
                term.character(column, row) != U' ')
                return false;
        }
    return true;
}

bool mainScreenCentred(PtyTerminal& term) {
    return term.waitFor([&] {
        return term.text(kLeft + 1, kTop + 25, 16) == " Beenden: ALT+X " &&
               term.text(kLeft + 65, kTop + 2, 15) == "F1 - Hilfe     " && marginsBlack(term);
    });
}

TEST(AppLargeTerminalTest, ScreenCentredOnBlackAndClickedThroughItsPlace) {
    AppSession s;
    writeResource(s, 3);
    s.start({"GAME.RES"}, kColumns, kRows);
    PtyTerminal& term = s.term();
    ASSERT_TRUE(mainScreenCentred(term)) << term.dump();
    EXPECT_EQ(term.text(kLeft + 2, kTop + 2, 29), " Nr.  Name         Offset    ");
    EXPECT_EQ(trimRight(term.text(kLeft + 3, kTop + 3, 27)), "1    IMG0         71702");

    // Left of the exit label, outside the screen: no cell of it, so nothing happens.
    term.click(kLeft - 4, kTop + 25);
    term.settle(std::chrono::milliseconds(400));
    EXPECT_TRUE(term.running()) << "a click beside the exit label ended the program";
    term.click(kLeft + 66, kTop + 16); // the HiRes box
    EXPECT_TRUE(term.waitFor([&] { return term.cellText(kLeft + 66, kTop + 16) == "X"; }))
        << term.dump();

    term.click(kLeft + 10, kTop + 5); // list row of image 3: its picture until a key
    ASSERT_TRUE(
        term.waitFor([&] { return term.text(kLeft + 1, kTop + 25, 16) != " Beenden: ALT+X "; }));
    term.sendKey(Key::Space);
    ASSERT_TRUE(mainScreenCentred(term)) << "drawn again in its place\n" << term.dump();
    EXPECT_TRUE(term.spanHasColours(kLeft + 3, kTop + 5, 3, kFocusColours)) << term.dump();
    EXPECT_EQ(s.quit(), 0);
}

} // namespace
} // namespace pixva::test
