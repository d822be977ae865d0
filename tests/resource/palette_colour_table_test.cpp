// SPDX-License-Identifier: GPL-3.0-or-later
// Where a bitmap's colour table is read from and how many entries it gives.

#include "resource/colour_table.hpp"
#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace pixva::test {
namespace {

// Checks where a bitmap's colour table starts, how many entries it can hold, and how it becomes a
// 256-entry six-bit palette. The first test is arithmetic on two header fields; the others write a
// file from a recipe and hand the reader a header made from that same recipe.
TEST(ColourTable, EntriesLieBetweenTheInformationHeaderAndThePixels) {
    struct Case {
        std::uint32_t biSize;
        std::uint32_t bfOffBits;
        std::size_t entries;
    };
    // Entries are the gap divided by the entry size, rounded down and capped at 256. With 40, (120
    // - 54) / 4 gives 16; with 12, entries take three bytes, so 770 / 3 gives 256. An offset
    // before the header's end gives 0.
    for (const Case c :
         {Case{40, 1078, 256}, Case{40, 2000, 256}, Case{40, 118, 16}, Case{40, 120, 16},
          Case{124, 1162, 256}, Case{40, 54, 0}, Case{40, 10, 0}, Case{0xFFFFFFF0u, 1078, 0},
          Case{12, 26 + 12, 4}, Case{12, 26 + 768, 256}, Case{12, 26 + 770, 256}}) {
        SCOPED_TRACE(testing::Message() << c.biSize << " " << c.bfOffBits);
        BmpHeader h;
        h.biSize = c.biSize;
        h.bfOffBits = c.bfOffBits;
        EXPECT_EQ(colourTableEntries(h), c.entries);
        EXPECT_EQ(colourTableOffset(h), 14u + c.biSize);
    }
}

TEST(ColourTable, ReadsFromWhereverTheStreamStands) {
    TempDir dir;
    BitmapRecipe recipe;
    recipe.width = 3;
    recipe.height = 2;
    recipe.seed = 3;
    recipe.biSize = 108;
    recipe.colourTableEntries = 20;
    writeBitmap(dir.file("a.bmp"), recipe);
    FileStream in(dir.file("a.bmp"), "rb");
    ASSERT_TRUE(in.seek(1000)); // somewhere in the pixels
    Palette p;
    // 99 is no six-bit value, so an entry the reader left untouched shows up below.
    p.fill(99);
    ASSERT_TRUE(readBitmapColourTable(in, bitmapHeader(recipe), p));
    for (std::size_t i = 0; i < 256; ++i) {
        const Rgb c = i < 20 ? bitmapColour(recipe, i) : Rgb{};
        ASSERT_EQ(p[3 * i], c.red / 4) << i;
        ASSERT_EQ(p[3 * i + 1], c.green / 4) << i;
        ASSERT_EQ(p[3 * i + 2], c.blue / 4) << i;
    }
}

TEST(ColourTable, AFileEndingInsideTheTableIsAReadError) {
    TempDir dir;
    BitmapRecipe recipe;
    recipe.colourTableEntries = 10;
    recipe.bfOffBits = 1078; // claims 256 entries
    // With no pixel rows, nothing after the tenth entry could pass for further colours.
    recipe.rowsWritten = 0;
    writeBitmap(dir.file("a.bmp"), recipe);
    FileStream in(dir.file("a.bmp"), "rb");
    Palette p{};
    EXPECT_FALSE(readBitmapColourTable(in, bitmapHeader(recipe), p));
    // What did arrive is kept, the rest is black.
    EXPECT_EQ(p[3 * 9], bitmapColour(recipe, 9).red / 4);
    EXPECT_EQ(p[3 * 10], 0);
}

} // namespace
} // namespace pixva::test
