// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/ui/screen_fixture.hpp"

#include "tests/support/temp_dir.hpp"

#include <filesystem>
#include <fstream>

namespace pixva::test {
namespace {

using ListPanelsTest = ScreenTest;

// One call of writeListRow and the 27 cells it must leave. Both strings are indexed by column - 3:
// the number takes indexes 0-4, the name starts at 5 (column 8) and the offset at 18 (column 21).
struct RowCase {
    const char* what;
    std::uint16_t number;
    const char* name;
    std::uint32_t offset;
    bool focused;
    const char* cells;   // columns 3-29
    const char* colours; // n number colour, t name/offset colour, for each cell
};

// Checks one row at a time on a fresh main screen. In the cleared row the name is a single blank,
// so only column 8 takes the text colour there, and the offset 0 takes only column 21.
TEST_F(ListPanelsTest, ListRowFormats) {
    const RowCase cases[] = {
        {"longest row", 4000, "ABCDEFGH", 123456789, false, "4000 ABCDEFGH     123456789",
         "nnnnnttttttttnnnnnttttttttt"},
        {"cleared row", 1, " ", 0, false, "1                 0        ",
         "nnnnntnnnnnnnnnnnntnnnnnnnn"},
        {"focused row", 17, "BILD", 71702, true, "17   BILD         71702    ",
         "nnnnnttttnnnnnnnnnttttt"
         "nnnn"},
    };
    for (const auto& c : cases) {
        screen.drawMainScreen();
        screen.writeListRow(c.number, c.name, c.offset, 5, c.focused);
        EXPECT_EQ(text(3, 5, 27), std::string(c.cells).substr(0, 27)) << c.what;
        // A focused row lies on light grey, with a red number and blue text; another row lies on
        // black, with a white number and light grey text.
        const int number = c.focused ? attr(4, 7) : attr(15, 0);
        const int rest = c.focused ? attr(1, 7) : attr(7, 0);
        for (int column = 3; column <= 29; ++column) {
            const char kind = c.colours[column - 3];
            // Blanks the name or offset did not reach keep the row colour; the written ones
            // take the second text colour.
            const int expected = kind == 't' ? rest : number;
            if (kind == ' ')
                continue;
            EXPECT_EQ(attribute(column, 5), expected) << c.what << " column " << column;
        }
        // Columns 2 and 30 lie just outside the area that saveOrRestoreListArea keeps, so anything
        // a row wrote there would survive a restore.
        EXPECT_EQ(console.cell(2, 5), (Cell{' ', attr(0, 0)})) << "column 2 untouched";
        EXPECT_EQ(console.cell(30, 5), (Cell{' ', attr(0, 0)})) << "column 30 untouched";
    }
}

TEST_F(ListPanelsTest, FocusBarLeavesNoTraceAfterTheListRestore) {
    screen.drawMainScreen();
    screen.writeListRow(1, "A", 71702, 3, false);
    screen.writeListRow(2, "B", 71800, 4, false);
    // With listSaved at 0 the call copies the list area; with 1 it puts the copy back. The copy
    // has to be taken before the bar is drawn, or the bar would become part of it.
    screen.listSaved = 0;
    screen.saveOrRestoreListArea();
    // Taken while both rows are unfocused, so the final comparison covers colours as well as
    // characters, over the whole screen.
    const CellGrid plain = console.cells();
    screen.writeListRow(2, "B", 71800, 4, true);
    screen.listSaved = 1;
    screen.saveOrRestoreListArea();
    EXPECT_TRUE(console.cells() == plain);
}

TEST_F(ListPanelsTest, ResourceInfoWithTheFileSize) {
    TempWorkDir dir;
    // The panel gets only the name, so the size it shows has to come from the file: 71702 bytes
    // written here, "71702 Bytes" on row 6.
    std::ofstream(dir.file("TEST.RES"), std::ios::binary) << std::string(71702, 'x');
    screen.drawMainScreen();
    screen.showResourceInfo("TEST.RES", "PixelVaultMaker220", 4000);
    EXPECT_EQ(text(44, 3, 20), "TEST.RES            ");
    EXPECT_EQ(text(44, 4, 20), "PixelVaultMaker220  ");
    EXPECT_EQ(text(44, 5, 20), "4000                ");
    EXPECT_EQ(text(44, 6, 20), "71702 Bytes         ");
    EXPECT_TRUE(spanHas(44, 6, 11, attr(14, 0)));
    EXPECT_TRUE(spanHas(44, 3, 8, attr(14, 0)));
    EXPECT_EQ(console.cell(43, 3), (Cell{' ', attr(0, 0)})) << "gap after the label";

    struct Missing {
        const char* what;
        const char* name;
    };
    std::filesystem::create_directory(dir.file("games"));
    std::ofstream(dir.file("games/LONGNAME.RES"), std::ios::binary) << std::string(71800, 'x');
    screen.drawMainScreen();
    // The path has 27 characters and the field 20 cells (44-63). What is shown is two dots and the
    // last 18 characters, "games/LONGNAME.RES". The size must still be looked up by the full path,
    // not by the shortened text.
    screen.showResourceInfo("games/../games/LONGNAME.RES", "PixelVaultMaker220", 1);
    EXPECT_EQ(text(44, 3, 20), "..games/LONGNAME.RES") << "a long name shows its end";
    EXPECT_EQ(console.cell(64, 3).character, 0xB3) << "the frame stays whole";
    EXPECT_EQ(text(44, 6, 20), "71800 Bytes         ") << "a name with a folder finds its file";

    // A name without a file and an empty name both give size 0 and no error.
    for (const auto& m : {Missing{"no such file", "NONE.RES"}, Missing{"no resource", ""}}) {
        screen.drawMainScreen();
        screen.showResourceInfo(m.name, "", 0);
        EXPECT_EQ(text(44, 6, 8), "0 Bytes ") << m.what;
    }
}

// Compares rows 10-16 of the image panel with the header they came from. The size on row 16 is the
// pixel count plus 26, as in 786432 + 26 = 786458, but a pixel count of 0 shows "0 Bytes" and not
// 26.
TEST_F(ListPanelsTest, ImageInfoValues) {
    struct ImageCase {
        const char* what;
        ImageHeader header;
        std::vector<const char*> rows; // rows 10-16 from column 44, 16 cells
    };
    ImageHeader big;
    big.paletteNumber = 9;
    big.pixelCount = 786432;
    big.width = 1024;
    big.height = 768;
    big.centerX = 512;
    big.centerY = 384;
    // The fields not set here are expected to show as 0. Read as signed 16-bit numbers, 65535
    // becomes -1 and 40000 becomes 40000 - 65536 = -25536.
    ImageHeader odd;
    odd.pixelCount = 0;
    odd.width = 65535; // 16-bit fields are shown signed
    odd.centerY = 40000;
    const ImageCase cases[] = {
        {"large image",
         big,
         {"9               ", "786432          ", "1024            ", "768             ",
          "512             ", "384             ", "786458 Bytes    "}},
        {"empty header",
         odd,
         {"0               ", "0               ", "-1              ", "0               ",
          "0               ", "-25536          ", "0 Bytes         "}},
    };
    for (const auto& c : cases) {
        screen.drawMainScreen();
        screen.showImageInfo(c.header);
        for (int row = 10; row <= 16; ++row)
            EXPECT_EQ(text(44, row, 16), c.rows[static_cast<std::size_t>(row - 10)])
                << c.what << " row " << row;
        // The colour covers 15 cells whatever the length of the value, so the blanks after "0
        // Bytes" have it too.
        EXPECT_TRUE(spanHas(44, 16, 15, attr(11, 0))) << c.what;
    }
}

// Shows two headers in a row without redrawing the main screen between them. The second has
// shorter numbers, so "7" must blank the rest of "1000", and 5 pixels give 5 + 26 = 31 bytes.
TEST_F(ListPanelsTest, ImageInfoBlanksBeforeShorterValues) {
    screen.drawMainScreen();
    ImageHeader first;
    first.pixelCount = 1234567;
    first.width = 1000;
    first.centerX = 999;
    screen.showImageInfo(first);
    ImageHeader second;
    second.pixelCount = 5;
    second.width = 7;
    second.centerX = 1;
    screen.showImageInfo(second);
    EXPECT_EQ(text(44, 11, 8), "5       ");
    EXPECT_EQ(text(44, 12, 5), "7    ");
    EXPECT_EQ(text(44, 14, 4), "1   ");
    EXPECT_EQ(text(44, 16, 16), "31 Bytes        ");
}

// Goes further than the text: after shorter values, the cells behind each field must equal the
// clean screen in colour too, since a coloured blank is also a trace of the old value.
TEST_F(ListPanelsTest, ShorterValuesLeaveNothingOfTheLongerOnesBefore) {
    TempWorkDir dir;
    std::ofstream(dir.file("LONGNAME.RES"), std::ios::binary) << std::string(71702, 'x');
    ImageHeader big;
    big.paletteNumber = 9;
    big.pixelCount = 786432;
    big.width = 1024;
    big.height = 768;
    big.centerX = 512;
    big.centerY = 384;
    screen.drawMainScreen();
    // Taken before the first values are shown; it is the reference for each cell that must look
    // unused again.
    const CellGrid clean = console.cells();
    screen.showResourceInfo("LONGNAME.RES", "PixelVaultMaker220", 4000);
    screen.showImageInfo(big);

    // The file was renamed from outside; the panels are drawn again without a clean screen.
    std::filesystem::remove(dir.file("LONGNAME.RES"));
    screen.showResourceInfo("A.RES", "", 7);
    screen.showImageInfo(ImageHeader{});
    // What a field holds after the second draw. The coloured count can exceed the length of the
    // text: "0" on row 11 keeps 7 coloured cells, while the empty text on row 4 keeps none.
    struct Field {
        int row;
        const char* value;
        std::size_t coloured; // cells in the value's colours, the rest as on the clean screen
    };
    const Field fields[] = {
        {3, "A.RES", 5}, {4, "", 0},   {5, "7", 1},         {6, "0 Bytes", 7},
        {10, "0", 1},    {11, "0", 7}, {12, "0", 4},        {13, "0", 4},
        {14, "0", 3},    {15, "0", 3}, {16, "0 Bytes", 15},
    };
    for (const Field& f : fields) {
        // Trailing blanks are cut here, because the loop below checks them together with their
        // colours.
        EXPECT_EQ(trimRight(text(44, f.row, 20)), f.value) << "row " << f.row;
        // Starts at the first cell behind the coloured part. For row 3 that is 44 + 5 = 49, found
        // in the snapshot at (3 - 1) * 80 + 49 - 1 = 208. Column 63 is the last one before the
        // frame.
        for (int column = 44 + static_cast<int>(f.coloured); column <= 63; ++column)
            EXPECT_EQ(console.cell(column, f.row),
                      clean[static_cast<std::size_t>((f.row - 1) * 80 + column - 1)])
                << "row " << f.row << " column " << column;
    }
}

// Only the value 1 puts an X between the brackets; 0, 2 and 255 leave a blank. The arguments come
// as hiRes, log, sort but the rows as log, hiRes, sort, so {1, 0, 0} marks the middle row.
TEST_F(ListPanelsTest, OptionMarks) {
    struct OptionCase {
        std::uint8_t hiRes, log, sort;
        const char* marks; // rows 15 (log), 16 (hiRes), 17 (sort)
    };
    const OptionCase cases[] = {
        {0, 1, 1, "X X"},
        {1, 0, 0, " X "},
        {1, 1, 1, "XXX"},
        {2, 255, 0, "   "},
    };
    for (const auto& c : cases) {
        screen.drawMainScreen();
        screen.showOptions(c.hiRes, c.log, c.sort);
        const std::string shown = text(66, 15, 1) + text(66, 16, 1) + text(66, 17, 1);
        // The braces turn the bytes into int; a std::uint8_t would be streamed as a character.
        EXPECT_EQ(shown, c.marks) << int{c.hiRes} << int{c.log} << int{c.sort};
        // Showing an option may change only the cell between the brackets, and that cell keeps the
        // menu's black on light grey, marked or not.
        for (int row = 15; row <= 17; ++row) {
            EXPECT_EQ(attribute(66, row), attr(0, 7));
            EXPECT_EQ(text(65, row, 1), "[");
            EXPECT_EQ(text(67, row, 1), "]");
        }
    }
}

} // namespace
} // namespace pixva::test
