// SPDX-License-Identifier: GPL-3.0-or-later
// The list page as drawList leaves it on the console.
#include "app/command_code.hpp"
#include "tests/app/app_harness.hpp"

#include <gtest/gtest.h>

namespace pixva::test {
namespace {

constexpr std::uint8_t kFocusAttribute = 0x74; // red on light grey
constexpr std::uint8_t kRowAttribute = 0x0F;   // white on black

class DirectoryListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        h.startUp();
        h.load(threeImages());
        h.run(CmdFirstPage);
    }
    AppHarness h;
};

TEST_F(DirectoryListTest, MarkIndicatorOnlyForMarkedRowsWithAnImage) {
    h.state.marks[1] = 1;
    h.state.marks[4] = 1; // empty row
    h.run(CmdNone);
    EXPECT_EQ(h.cell(2, 4), (Cell{0x10, 0x0A}));
    EXPECT_EQ(h.cell(2, 3), (Cell{' ', 0x00}));
    EXPECT_EQ(h.cell(2, 7), (Cell{' ', 0x00}));
    h.state.marks[1] = 0;
    h.run(CmdNone);
    EXPECT_EQ(h.cell(2, 4), (Cell{' ', 0x00})) << "column 2 is written on every drawing";
}

TEST_F(DirectoryListTest, FocusMoveRestoresTheSavedPageAndHighlightsOneRow) {
    // A name changed after the page was saved stays unseen until the page is written again:
    // a focus move only puts the saved page back.
    h.state.archive.rows[2].name = makeName("NEWNAME");
    h.run(CmdFocusDown);
    EXPECT_EQ(h.cell(3, 3).attribute, kRowAttribute) << "old highlight removed";
    EXPECT_EQ(h.cell(3, 4).attribute, kFocusAttribute);
    EXPECT_EQ(h.row(5, 8, 11), "STAR");
    for (int row = 5; row <= 23; ++row)
        EXPECT_EQ(h.cell(3, row).attribute, kRowAttribute) << row;

    h.run(CmdFirstPage);
    EXPECT_EQ(h.row(5, 8, 14), "NEWNAME");
}

TEST_F(DirectoryListTest, ImagePanelFollowsTheFocus) {
    EXPECT_EQ(h.row(12, 44, 44), "4"); // SHIP is 4 wide
    h.run(CmdFocusDown);
    EXPECT_EQ(h.row(12, 44, 47), "5   ");
    EXPECT_EQ(h.row(10, 44, 44), "2") << "ROCK uses palette 2";
    h.run(CmdFocusDown);
    h.run(CmdFocusDown); // an empty row clears the panel
    EXPECT_EQ(h.row(12, 44, 47), "0   ");
    EXPECT_EQ(h.row(16, 44, 50), "0 Bytes");
}

TEST_F(DirectoryListTest, PageShowsRowNumbersFromTheTopIndex) {
    h.run(CmdPageDown);
    EXPECT_EQ(h.row(3, 3, 29), "22                0        ");
    EXPECT_EQ(h.cell(3, 3).attribute, kFocusAttribute);
    EXPECT_EQ(h.row(23, 3, 6), "42  ");
}

} // namespace
} // namespace pixva::test
