// SPDX-License-Identifier: GPL-3.0-or-later
// Placeholder cells of kitty's virtual placements: the marks that number rows and columns, the
// image id in the foreground colour, and the block's size.

#include "platform/video/kitty_placeholders.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pixva {
namespace {

const std::string kPlaceholder = "\xF4\x8E\xBB\xAE"; // U+10EEEE

TEST(KittyPlaceholders, MarksFollowTheProtocolsTable) {
    struct Case {
        int index;
        const char* utf8; // empty: none
    };
    const Case cases[] = {
        {0, "\xCC\x85"},           // U+0305, the first
        {1, "\xCC\x8D"},           // U+030D: U+0306 to U+030C are left out
        {29, "\xCD\xAF"},          // U+036F
        {30, "\xD2\x83"},          // U+0483, the first of two bytes' next block
        {255, "\xEA\xA3\xA5"},     // U+A8E5
        {283, "\xF0\x90\xA8\x8F"}, // U+10A0F, the first of four bytes
        {296, "\xF0\x9D\x89\x84"}, // U+1D244, the last
        {297, ""},
        {-1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kittyPlaceholderMark(c.index), c.utf8) << c.index;
    EXPECT_EQ(kittyPlaceholderLimit(), 297);
    // Every mark is one of its own: no two rows or columns are taken for one another.
    for (int i = 0; i < kittyPlaceholderLimit(); ++i)
        for (int j = i + 1; j < kittyPlaceholderLimit(); ++j)
            ASSERT_NE(kittyPlaceholderMark(i), kittyPlaceholderMark(j)) << i << " " << j;
}

TEST(KittyPlaceholders, EachCellNamesItsRowAndColumnInTheImagesColour) {
    const std::string cells = kittyPlaceholderCells(254, 3, 7, 2, 3);
    std::string expected = "\033[38;5;254m";
    for (int r = 0; r < 2; ++r) {
        expected += "\033[" + std::to_string(4 + r) + ";8H";
        for (int c = 0; c < 3; ++c)
            expected += kPlaceholder + kittyPlaceholderMark(r) + kittyPlaceholderMark(c);
    }
    expected += "\033[39m";
    EXPECT_EQ(cells, expected);
}

TEST(KittyPlaceholders, BlocksThatCannotBeAddressedGiveNothing) {
    struct Case {
        const char* what;
        int id, row, column, rows, columns;
        bool some;
    };
    const Case cases[] = {
        {"the largest block", 1, 0, 0, 297, 297, true}, {"a row too many", 1, 0, 0, 298, 10, false},
        {"a column too many", 1, 0, 0, 10, 298, false}, {"id 0 is no image", 0, 0, 0, 2, 2, false},
        {"off the screen", 1, -1, 0, 2, 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!kittyPlaceholderCells(static_cast<std::uint8_t>(c.id), c.row, c.column, c.rows,
                                         c.columns)
                       .empty(),
                  c.some)
            << c.what;
    const std::string largest = kittyPlaceholderCells(1, 0, 0, 297, 297);
    std::size_t count = 0;
    for (std::size_t at = largest.find(kPlaceholder); at != std::string::npos;
         at = largest.find(kPlaceholder, at + 1))
        ++count;
    EXPECT_EQ(count, 297u * 297u);
}

TEST(KittyPlaceholders, TheVirtualPlacementCoversTheCells) {
    EXPECT_EQ(kittyVirtualPlacement(254, 40, 12), "\033_Ga=p,U=1,q=2,C=1,i=254,c=40,r=12\033\\");
}

} // namespace
} // namespace pixva
