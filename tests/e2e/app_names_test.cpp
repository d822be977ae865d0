// SPDX-License-Identifier: GPL-3.0-or-later
// Names from an archive on the screen: every byte a glyph in its own cell, whatever it holds.
#include "tests/e2e/app_session.hpp"
#include "tests/support/resource_fixture.hpp"

#include <gtest/gtest.h>

namespace pixva::test {
namespace {

// Puts CR, LF and ESC into an image name and then into the archive's file name, and reads the
// drawn screen back. Each of those bytes must take up one cell as a glyph (♪, ◙, ←). Frames and
// neighbouring rows show whether one acted as a control instead.
TEST(AppNamesTest, ControlBytesInAnImageNameAreGlyphsAndMoveNothing) {
    AppSession s;
    ResourceFixture archive = numberedImages(3);
    archive.images[1].name = "A\rB\nC\x1b";
    archive.write(s.file("GAME.RES"));
    s.start({"GAME.RES"});
    ASSERT_TRUE(s.waitForMainScreen());
    PtyTerminal& term = s.term();
    // Kept for the comparison in the loop: a line feed or carriage return that got through could
    // scroll or overwrite this row.
    const std::string topFrame = term.rowText(1);
    ASSERT_TRUE(topFrame.starts_with("╔═")) << term.dump();

    // The second image's row, unfocused and then under the focus bar.
    for (const bool focused : {false, true}) {
        if (focused) {
            term.sendKey(Key::Down);
            ASSERT_TRUE(s.waitForFocusRow(4)) << term.dump();
        }
        // Six name bytes fill six cells, so the offset stays in the same column as on the
        // neighbouring rows.
        EXPECT_EQ(s.listRow(4), "2    A♪B◙C←       71732") << term.dump();
        EXPECT_EQ(s.listRow(3), "1    IMG0         71702") << term.dump();
        EXPECT_EQ(s.listRow(5), "3    IMG2         71762") << term.dump();
        for (int row = 3; row <= 5; ++row) {
            EXPECT_EQ(term.cellText(1, row), "║") << "row " << row << "\n" << term.dump();
            EXPECT_EQ(term.cellText(31, row), "│") << "row " << row << "\n" << term.dump();
        }
        EXPECT_EQ(term.rowText(1), topFrame);
    }
    EXPECT_EQ(s.quit(), 0);
}

TEST(AppNamesTest, ControlBytesInTheArchivesFileNameAreGlyphs) {
    AppSession s;
    // The '.' ends the hex escape; a hex digit there would become part of it.
    numberedImages(2).write(s.file("G\rA\nM\x1b.RES"));
    s.start({"G\rA\nM\x1b.RES"});
    ASSERT_TRUE(s.waitForMainScreen());
    PtyTerminal& term = s.term();
    EXPECT_EQ(s.panelValue(3), "G♪A◙M←.RES") << term.dump();
    for (int row = 2; row <= 4; ++row)
        EXPECT_EQ(term.cellText(80, row), "║") << "row " << row << "\n" << term.dump();
    EXPECT_EQ(s.listRow(3), "1    IMG0         71702") << term.dump();
    EXPECT_EQ(s.quit(), 0);
}

} // namespace
} // namespace pixva::test
