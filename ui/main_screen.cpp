// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed main screen: drawn once, then restored from its save area.
#include "platform/cp437_literal.hpp"
#include "ui/console_writing.hpp"
#include "ui/menu_table.hpp"
#include "ui/screen_colours.hpp"
#include "ui/text_screen.hpp"

#include <string>

namespace pixva {

namespace {

using namespace colour;

// Draws the frame, titles, labels and blank fields of the main screen and keeps a copy of the
// finished picture. Constant tables hold each text with its cell, and small helpers write them in
// whatever colours drawMainScreen has set just before. The first call draws and saves; later calls
// only copy the picture back. That copy holds no list rows or values, so these have to be written
// again after each call.
constexpr char kDoubleTopLeft = "╔"_cp437[0];
constexpr char kDoubleTopRight = "╗"_cp437[0];
constexpr char kDoubleBottomLeft = "╚"_cp437[0];
constexpr char kDoubleBottomRight = "╝"_cp437[0];
// The character is three bytes in UTF-8 but a single one after _cp437, so index 0 is the whole
// glyph.
constexpr char kDoubleHorizontal = "═"_cp437[0];
constexpr char kDoubleVertical = "║"_cp437[0];
constexpr char kDownJoint = "╤"_cp437[0];
constexpr char kUpJoint = "╧"_cp437[0];
constexpr char kSingleVertical = "│"_cp437[0];
constexpr char kRightJoint = "├"_cp437[0];
constexpr char kLeftJoint = "┤"_cp437[0];
constexpr char kSingleHorizontal = "─"_cp437[0];

// Credit text after the version: 25 characters, so that the banner ends at column 79.
constexpr std::string_view kBanner = "PixelVaultMaker V2.20 (c) PixelVault Team 2026";
// Written from column 34, 46 characters end at 34 + 46 - 1 = 79.
static_assert(kBanner.size() == 46);

// Column and row count from 1. The view does not own its text; the tables here point to literals,
// which live as long as the program.
struct PlacedText {
    int column;
    int row;
    std::string_view text;
};

constexpr PlacedText kKeyHelp[] = {
    {33, 18, "BILD AUF/AB : Liste Blättern"_cp437}, {33, 19, "POS1        : Erste Seite   "_cp437},
    {33, 20, "ENDE        : Letzte Seite  "_cp437}, {33, 21, "Pfeil AUF/AB: Fokus Scrollen"_cp437},
    {33, 22, "LEERTASTE   : Bild markieren"_cp437},
};

// The blanks are part of the bar, as they carry its red background. 29 characters from column 2
// end at 30, and 32 from column 32 end at 63, just short of the frame lines at 31 and 64.
constexpr PlacedText kHeaderBars[] = {
    {2, 2, " Nr.  Name         Offset    "_cp437},
    {32, 2, "         Resource-Info          "_cp437},
    {32, 9, "           Bild-Info            "_cp437},
};

// Each label is 11 characters wide and covers columns 32 to 42, so the value fields can start at
// 43.
constexpr PlacedText kPanelLabels[] = {
    {32, 3, "Name      :"_cp437},  {32, 4, "Kennung   :"_cp437},  {32, 5, "Anz.Bilder:"_cp437},
    {32, 6, "Größe     :"_cp437},  {32, 10, "Palette   :"_cp437}, {32, 11, "Anz.Pixel :"_cp437},
    {32, 12, "Breite    :"_cp437}, {32, 13, "Höhe      :"_cp437}, {32, 14, "Mitte X   :"_cp437},
    {32, 15, "Mitte Y   :"_cp437}, {32, 16, "Größe     :"_cp437},
};

constexpr PlacedText kSectionTitles[] = {
    {layout::kMenuFirstColumn, 4, "   Resource    "_cp437},
    {layout::kMenuFirstColumn, 14, "   Optionen    "_cp437},
};

template <std::size_t N> void writeAll(TextConsole& console, const PlacedText (&texts)[N]) {
    for (const auto& placed : texts)
        writeAt(console, placed.column, placed.row, placed.text);
}

// Rows come from kMenu, the table menuCommandAt searches, so a label moved there takes its click
// row along.
void drawMenuLabels(TextConsole& console) {
    writeAt(console, layout::kExitLabelColumn, layout::kExitLabelRow, kExitLabel);
    for (const MenuItem& item : kMenu)
        writeAt(console, layout::kMenuFirstColumn, item.row, item.label);
}

void drawFrame(TextConsole& console) {
    const std::string doubleLine(78, kDoubleHorizontal);
    writeAt(console, 1, 1, std::string{kDoubleTopLeft} + doubleLine + kDoubleTopRight);
    writeAt(console, 1, 24, std::string{kDoubleBottomLeft} + doubleLine + kDoubleBottomRight);
    // The joints overwrite cells of the horizontal lines just drawn, so they must come after them.
    for (int column : {31, 64}) {
        writeAt(console, column, 1, std::string_view{&kDownJoint, 1});
        writeAt(console, column, 24, std::string_view{&kUpJoint, 1});
    }
    for (int row = 2; row <= 23; ++row) {
        for (int column : {1, 80})
            writeAt(console, column, row, std::string_view{&kDoubleVertical, 1});
        for (int column : {31, 64})
            writeAt(console, column, row, std::string_view{&kSingleVertical, 1});
    }
    // 32 dashes and two joints make 34 cells, columns 31 to 64. Drawn last, the joints replace the
    // vertical line on rows 8 and 17.
    const std::string singleLine(32, kSingleHorizontal);
    for (int row : {8, 17})
        writeAt(console, 31, row, std::string{kRightJoint} + singleLine + kLeftJoint);
}

void drawBlankFields(TextConsole& console) {
    const std::string listBlanks(layout::kListClickLastColumn - layout::kListMarkColumn + 1, ' ');
    for (int row = layout::kListFirstRow; row <= layout::kListLastRow; ++row)
        writeAt(console, layout::kListMarkColumn, row, listBlanks);
    // 21 blanks from column 43 end at 63, beside the frame line at 64.
    const std::string valueBlanks(21, ' ');
    for (int row = 3; row <= 7; ++row)
        writeAt(console, 43, row, valueBlanks);
    for (int row = 10; row <= 16; ++row)
        writeAt(console, 43, row, valueBlanks);
}

} // namespace

void TextScreen::drawMainScreen() {
    if (screenSaved == 1) {
        console_.restoreRect(1, 1, kScreenColumns, kScreenRows, textBuffer_);
        return;
    }
    console_.setCursorShape(CursorShape::Hidden);
    console_.setTextColor(kLightGrey);
    console_.setBackground(kBlue);
    console_.clearScreen();
    drawFrame(console_);
    writeAt(console_, 34, 25, kBanner);
    writeAll(console_, kKeyHelp);

    console_.setTextColor(kWhite);
    console_.setBackground(kRed);
    writeAll(console_, kHeaderBars);
    console_.setBackground(kBlue);
    writeAll(console_, kPanelLabels);
    console_.setTextColor(kWhite);
    console_.setBackground(kBrown);
    writeAll(console_, kSectionTitles);
    console_.setTextColor(kBlack);
    console_.setBackground(kLightGrey);
    drawMenuLabels(console_);
    // The blanks take a black background, which sets the list and value fields off from the blue
    // screen.
    console_.setBackground(kBlack);
    drawBlankFields(console_);

    // Saved before anything variable is written, so every restore brings back empty fields.
    console_.saveRect(1, 1, kScreenColumns, kScreenRows, textBuffer_);
    screenSaved = 1;
}

// listSaved is only read here. As long as it is not 1, each call overwrites listBuffer_ with the
// current rows.
void TextScreen::saveOrRestoreListArea() {
    if (listSaved == 1)
        console_.restoreRect(layout::kListFirstColumn, layout::kListFirstRow,
                             layout::kListLastColumn, layout::kListLastRow, listBuffer_);
    else
        console_.saveRect(layout::kListFirstColumn, layout::kListFirstRow, layout::kListLastColumn,
                          layout::kListLastRow, listBuffer_);
}

} // namespace pixva
