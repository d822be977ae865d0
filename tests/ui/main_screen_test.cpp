// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pc_keys.hpp"
#include "tests/ui/screen_fixture.hpp"

namespace pixva::test {
namespace {

// The first draw, character by character (the credit text is ours).
const char* const kPicture[25] = {
    "╔═════════════════════════════╤════════════════════════════════╤═══════════════╗",
    "║ Nr.  Name         Offset    │         Resource-Info          │F1 - Hilfe     ║",
    "║                             │Name      :                     │               ║",
    "║                             │Kennung   :                     │   Resource    ║",
    "║                             │Anz.Bilder:                     │F2 - Neu       ║",
    "║                             │Größe     :                     │F3 - Laden     ║",
    "║                             │                                │F4 - Suchen    ║",
    "║                             ├────────────────────────────────┤F5 - Palette   ║",
    "║                             │           Bild-Info            │F6 - Drucken   ║",
    "║                             │Palette   :                     │F7 - Export    ║",
    "║                             │Anz.Pixel :                     │F8 - C-Header  ║",
    "║                             │Breite    :                     │RET- Anzeigen  ║",
    "║                             │Höhe      :                     │               ║",
    "║                             │Mitte X   :                     │   Optionen    ║",
    "║                             │Mitte Y   :                     │[ ] Log-Datei  ║",
    "║                             │Größe     :                     │[ ] HiRes      ║",
    "║                             ├────────────────────────────────┤[ ] Sort.-Name ║",
    "║                             │ BILD AUF/AB : Liste Blättern   │               ║",
    "║                             │ POS1        : Erste Seite      │               ║",
    "║                             │ ENDE        : Letzte Seite     │               ║",
    "║                             │ Pfeil AUF/AB: Fokus Scrollen   │               ║",
    "║                             │ LEERTASTE   : Bild markieren   │               ║",
    "║                             │                                │               ║",
    "╚═════════════════════════════╧════════════════════════════════╧═══════════════╝",
    " Beenden: ALT+X                  PixelVaultMaker V2.20 (c) PixelVault Team 2026 ",
};

// The colours of the first draw, one letter a cell:
// b light grey on blue, w white on blue, r white on red, y white on brown,
// g black on light grey, k black on black.
const char* const kColours[25] = {
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "brrrrrrrrrrrrrrrrrrrrrrrrrrrrrbrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrbgggggggggggggggb",
    "bkkkkkkkkkkkkkkkkkkkkkkkkkkkkkbwwwwwwwwwwwkkkkkkkkkkkkkkkkkkkkkbbbbbbbbbbbbbbbbb",
    "bkkkkkkkkkkkkkkkkkkkkkkkkkkkkkbwwwwwwwwwwwkkkkkkkkkkkkkkkkkkkkkbyyyyyyyyyyyyyyyb",
    "bkkkkkkkkkkkkkkkkkkkkkkkkkkkkkbwwwwwwwwwwwkkkkkkkkkkkkkkkkkkkkkbgggggggggggggggb",
    "bkkkkkkkkkkkkkkkkkkkkkkkkkkkkkbwwwwwwwwwwwkkkkkkkkkkkkkkkkkkkkkbgggggggggggggggb",
    "bkkkkkkkkkkkkkkkkkkkkkkkkkkkkkbbbbbbbbbbbbkkkkkkkkkkkkkkkkkkkkkbgggggggggggggggb",
    "bkkkkkkkkkkkkkkkkkkkkkkkkkkkkkbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbgggggggggggggggb",
    "bkkkkkkkkkkkkkkkkkkkkkkkkkkkkkbrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrbgggggggggggggggb",
    "bkkkkkkkkkkkkkkkkkkkkkkkkkkkkkbwwwwwwwwwwwkkkkkkkkkkkkkkkkkkkkkbgggggggggggggggb",
    "bkkkkkkkkkkkkkkkkkkkkkkkkkkkkkbwwwwwwwwwwwkkkkkkkkkkkkkkkkkkkkkbgggggggggggggggb",
    "bkkkkkkkkkkkkkkkkkkkkkkkkkkkkkbwwwwwwwwwwwkkkkkkkkkkkkkkkkkkkkkbgggggggggggggggb",
    "bkkkkkkkkkkkkkkkkkkkkkkkkkkkkkbwwwwwwwwwwwkkkkkkkkkkkkkkkkkkkkkbbbbbbbbbbbbbbbbb",
    "bkkkkkkkkkkkkkkkkkkkkkkkkkkkkkbwwwwwwwwwwwkkkkkkkkkkkkkkkkkkkkkbyyyyyyyyyyyyyyyb",
    "bkkkkkkkkkkkkkkkkkkkkkkkkkkkkkbwwwwwwwwwwwkkkkkkkkkkkkkkkkkkkkkbgggggggggggggggb",
    "bkkkkkkkkkkkkkkkkkkkkkkkkkkkkkbwwwwwwwwwwwkkkkkkkkkkkkkkkkkkkkkbgggggggggggggggb",
    "bkkkkkkkkkkkkkkkkkkkkkkkkkkkkkbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbgggggggggggggggb",
    "bkkkkkkkkkkkkkkkkkkkkkkkkkkkkkbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bkkkkkkkkkkkkkkkkkkkkkkkkkkkkkbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bkkkkkkkkkkkkkkkkkkkkkkkkkkkkkbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bkkkkkkkkkkkkkkkkkkkkkkkkkkkkkbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bkkkkkkkkkkkkkkkkkkkkkkkkkkkkkbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bkkkkkkkkkkkkkkkkkkkkkkkkkkkkkbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
    "ggggggggggggggggbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
};

// Turns a letter of kColours into the attribute it stands for. A letter outside the legend gives
// -1, which is no colour pair, so a slip in the table is not taken for a colour.
int colourCode(char letter) {
    switch (letter) {
    case 'b':
        return attr(7, 1);
    case 'w':
        return attr(15, 1);
    case 'r':
        return attr(15, 4);
    case 'y':
        return attr(15, 6);
    case 'g':
        return attr(0, 7);
    case 'k':
        return attr(0, 0);
    default:
        return -1;
    }
}

using MainScreenTest = ScreenTest;

// Compares all 80 x 25 cells with the two tables, for any test that expects a complete first draw.
// A failed ASSERT leaves only this helper; the calling test goes on after it.
void expectFirstDraw(const TextConsole& console) {
    for (int row = 1; row <= 25; ++row) {
        // The frame characters take three bytes each in UTF-8, so a row has its 80 characters only
        // after the conversion to code page 437.
        const std::string expected = utf8ToCp437(kPicture[row - 1]);
        ASSERT_EQ(expected.size(), 80u) << "picture row " << row;
        // The loops below index 80 letters, so a short table row has to stop the check here.
        ASSERT_EQ(std::string_view{kColours[row - 1]}.size(), 80u) << "colour row " << row;
        std::string shown;
        for (int column = 1; column <= 80; ++column)
            shown.push_back(static_cast<char>(console.cell(column, row).character));
        // Compared as a whole row in UTF-8, so a failure prints both rows readably instead of one
        // message for each wrong character.
        EXPECT_EQ(cp437ToUtf8(shown), kPicture[row - 1]) << "row " << row;
        for (int column = 1; column <= 80; ++column)
            EXPECT_EQ(console.cell(column, row).attribute,
                      colourCode(kColours[row - 1][column - 1]))
                << "colour of " << column << "," << row;
    }
}

// Draws on a fresh screen, compares it with both tables and checks the state left behind:
// screenSaved is 1, which lets later draws restore the picture, and the cursor is hidden.
TEST_F(MainScreenTest, FirstDrawIsTheFixedPicture) {
    screen.drawMainScreen();
    expectFirstDraw(console);
    EXPECT_EQ(screen.screenSaved, 1);
    EXPECT_EQ(console.cursorShape(), CursorShape::Hidden);
    // The joints are single bytes of code page 437.
    EXPECT_EQ(console.cell(31, 1).character, 0xD1);
    // The four joints checked one by one are the top and bottom tees and the left and right ones:
    // 0xD1 above column 31, 0xCF below column 64, 0xC3 on row 8 and 0xB4 on row 17.
    EXPECT_EQ(console.cell(64, 24).character, 0xCF);
    EXPECT_EQ(console.cell(31, 8).character, 0xC3);
    EXPECT_EQ(console.cell(64, 17).character, 0xB4);
}

TEST_F(MainScreenTest, BannerEndsAtColumn79) {
    screen.drawMainScreen();
    EXPECT_EQ(text(34, 25, 21), "PixelVaultMaker V2.20");
    // The banner must reach column 79, the last one it may use on this row.
    EXPECT_NE(console.cell(79, 25).character, ' ');
    // Column 80 keeps the blank of the cleared screen; writing it would scroll a DOS screen.
    EXPECT_EQ(console.cell(80, 25), (Cell{' ', attr(7, 1)}));
}

// Covers the screen in several ways and expects the next drawMainScreen to bring back the first
// picture, cell by cell. The cases share one screen, so each starts from the picture restored
// after the one before.
TEST_F(MainScreenTest, LaterDrawsRestoreTheFirstPicture) {
    screen.drawMainScreen();
    const CellGrid first = console.cells();
    // A named way to spoil the picture. The calls are kept as functions so that they run inside
    // the loop, between two draws, and not while the table is built.
    struct Overwrite {
        const char* what;
        std::function<void()> run;
    };
    const Overwrite cases[] = {
        {"message box", [&] { screen.showMessage(MessageCode::SvgaFailed, ""); }},
        {"prompt",
         [&] {
             // The keys are queued inside the function, right before the prompt that reads them;
             // Enter ends it.
             term.device.pushKeys({keys::characterKey('a'), keys::Enter});
             screen.inputPrompt(13, 33, 18, "  Neue Grafikresource ");
         }},
        {"help screen",
         [&] {
             // showHelp waits for a key, so one has to be ready.
             term.device.pushKey(keys::Space);
             screen.showHelp();
         }},
        {"values, rows and a highlighted label",
         [&] {
             screen.writeListRow(1, "BILD", 71702, 3, true);
             screen.showOptions(1, 1, 1);
             screen.showResourceInfo("X.RES", "PixelVaultMaker220", 3);
             console.setTextColor(15);
             console.setBackground(2);
             console.moveCursor(65, 5);
             console.write("F2 - Neu       ");
         }},
    };
    for (const auto& c : cases) {
        c.run();
        // Proves that the case did change the screen; without it, a call that drew nothing would
        // pass the restore check below.
        ASSERT_NE(console.cells(), first) << c.what;
        screen.drawMainScreen();
        EXPECT_TRUE(console.cells() == first) << c.what;
    }
}

// Sets the flag to 7, which is neither the 1 of a saved picture nor 0. The console is cleared
// first, so the frame, texts and colours that are checked must all come from the second
// drawMainScreen.
TEST_F(MainScreenTest, AnyFlagOtherThanOneDrawsInFull) {
    screen.drawMainScreen();
    console.clearScreen();
    screen.screenSaved = 7;
    screen.drawMainScreen();
    expectFirstDraw(console);
}

// Fills the whole list, saves it, then changes one cell range inside the saved area and one cell
// outside it. The restore must undo the first and leave the second.
TEST_F(MainScreenTest, ListAreaSavesAndRestoresColumns3To29Only) {
    screen.drawMainScreen();
    // Rows 3 to 23 are the 21 list rows inside the frame.
    for (int row = 3; row <= 23; ++row)
        screen.writeListRow(static_cast<std::uint16_t>(row), "NAME", 1000, row, false);
    const CellGrid rows = console.cells();
    // 0 asks for a save. The flag is set by hand here, and again to 1 below, because the same
    // method does both jobs.
    screen.listSaved = 0;
    screen.saveOrRestoreListArea();
    EXPECT_TRUE(console.cells() == rows) << "saving changes nothing";

    // The focus bar changes the colours of columns 3-29 of row 3, all of them inside the saved
    // area.
    screen.writeListRow(3, "NAME", 1000, 3, true);
    // Column 2 lies between the frame and the saved area; marks put there must survive a restore
    // of the list.
    console.moveCursor(2, 3);
    console.write("\x10"); // a mark in column 2
    screen.listSaved = 1;
    screen.saveOrRestoreListArea();
    // A restore leaves the flag at 1, so the same copy can be restored again.
    EXPECT_EQ(screen.listSaved, 1);
    for (int row = 3; row <= 23; ++row)
        for (int column = 3; column <= 29; ++column)
            ASSERT_EQ(console.cell(column, row), rows[(row - 1) * 80 + column - 1])
                << column << "," << row;
    EXPECT_EQ(console.cell(2, 3).character, 0x10) << "the mark stays";
}

} // namespace
} // namespace pixva::test
