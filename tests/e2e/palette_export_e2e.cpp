// SPDX-License-Identifier: GPL-3.0-or-later
// F5 to F8 in a real terminal: what the palette, report, export and header commands leave in
// the files.
#include "tests/e2e/app_session.hpp"
#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/resource_fixture.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;

/// The label of the command is back in its normal colours: the command has ended.
bool commandEnded(AppSession& s, int labelRow) {
    // This also holds before a command has begun, so a caller must first have seen a sign of it,
    // such as its prompt, its message box or the pressed label. The labels of F5 to F8 stand in
    // rows 8 to 11.
    return s.term().waitFor(
        [&] {
            return s.term().spanHasColours(65, labelRow, 15, {0, 7}) && s.focusedScreenRow();
        },
        std::chrono::seconds(15));
}

/// The label showed pressed, and the command has ended since.
bool commandRan(AppSession& s, int labelRow) {
    // The order matters: commandEnded alone would be true at once if the key had not been taken in
    // yet. This suits a command that asks nothing, such as F7.
    return s.term().waitFor(
               [&] { return s.term().spanHasColours(65, labelRow, 15, kPressedLabel); },
               std::chrono::seconds(15), std::chrono::milliseconds(0)) &&
           commandEnded(s, labelRow);
}

// The first image stands in screen row 3, so image i, counted from 0, is in row i + 3.
bool marked(AppSession& s, int screenRow) {
    return s.term().cellText(2, screenRow) == "►";
}

// Each test gets a fresh session with GAME.RES in its folder: three images of different sizes, all
// on palette 0 at first.
class PaletteExportE2e : public ::testing::Test {
  protected:
    PaletteExportE2e() {
        game.images = {patternImage("HAUS", 3, 2), patternImage("BAUM", 4, 3, 5),
                       patternImage("KIND", 2, 2, 9)};
        // Has to come before the write. With distinct palettes in the slots, a copy from or to the
        // wrong one shows up.
        game.fillDistinctPalettes();
        game.write(s.file("GAME.RES"));
    }
    // Kept out of the constructor so that a test can put more files in the folder first, and
    // because a fatal assertion needs a function that returns void.
    void start() {
        s.start({"GAME.RES"});
        ASSERT_TRUE(s.waitForMainScreen()) << s.term().dump();
    }
    // Reads the file anew at each call, so it sees what the program has written since.
    std::uint16_t paletteNumber(std::size_t image) const {
        return storedPaletteNumber(readFileBytes(s.file("GAME.RES")), game.offsetOf(image));
    }
    Palette slot(std::size_t number) const {
        return storedPalette(readFileBytes(s.file("GAME.RES")), number);
    }

    AppSession s;
    // Stays as it was first written and does not follow the program's changes; the tests use it
    // for the images' offsets.
    ResourceFixture game;
};

TEST_F(PaletteExportE2e, F5WithACapitalJCopiesTheFocusedImagesPaletteOnly) {
    // A bitmap for the marked image too, with another palette, so that copying from the wrong file
    // would be noticed.
    writeBitmap(s.file("HAUS.bmp"), patternBitmap(3, 2, 41));
    // It is 3 x 2 although BAUM is 4 x 3: only the palette is taken from it, so the size need not
    // match.
    const BitmapRecipe baum = patternBitmap(3, 2, 42);
    writeBitmap(s.file("baum.BMP"), baum);
    start();
    s.term().sendKey(Key::Space); // marks HAUS, the focus goes on to BAUM
    ASSERT_TRUE(s.waitForFocusRow(4));

    s.term().sendKey(Key::F5);
    ASSERT_TRUE(s.waitForPrompt("  Neue Paletten-Nr.(0-9)")) << s.term().dump();
    s.term().type("4", true);
    ASSERT_TRUE(s.waitForPrompt(" Palette kopieren(j/n)?")) << s.term().dump();
    s.term().type("J", true);
    ASSERT_TRUE(s.term().waitFor([&] { return s.messageBoxShows("Palette wurde aus der"); }))
        << s.term().dump();
    ASSERT_TRUE(commandEnded(s, 8)) << s.term().dump();

    // The new number goes to the marked HAUS and the focused BAUM. KIND is neither and keeps 0.
    EXPECT_EQ(paletteNumber(0), 4);
    EXPECT_EQ(paletteNumber(1), 4);
    EXPECT_EQ(paletteNumber(2), 0);
    EXPECT_EQ(slot(4), sixBitPalette(baum)); // the focused BAUM, found as baum.BMP
    EXPECT_FALSE(marked(s, 3)) << "the marks are cleared";
    EXPECT_EQ(s.quit(), 0);
}

TEST_F(PaletteExportE2e, F6PrintsAllOrTheMarkedRowsOrNothing) {
    start();
    const std::string head =
        "################# PixelVaultMaker V2.20  Resourcen-Info #################\n\r\n\r"
        "Resourcen-Name: GAME.RES   Anzahl Bilder: 3\n\r\n\r";
    // Each offset is the one before plus 26 bytes and the pixels: 71702 + 26 + 6 = 71734, and
    // 71734 + 26 + 12 = 71772.
    const std::string lines[] = {
        "Nr.:   1      HAUS  Offs:     71702  Pal:0  Pixel:     6  X:   3  Y:   2\n\r",
        "Nr.:   2      BAUM  Offs:     71734  Pal:0  Pixel:    12  X:   4  Y:   3\n\r",
        "Nr.:   3      KIND  Offs:     71772  Pal:0  Pixel:     4  X:   2  Y:   2\n\r",
    };
    const std::string printer = s.file("printer.out");

    s.term().sendKey(Key::F6);
    ASSERT_TRUE(s.waitForPrompt("(A)lle? / (M)arkierung?")) << s.term().dump();
    s.term().type("a", true);
    ASSERT_TRUE(commandEnded(s, 9)) << s.term().dump();
    EXPECT_EQ(readFileText(printer), head + lines[0] + lines[1] + lines[2]);

    // Removed so that the next comparison sees the second report alone.
    fs::remove(printer);
    s.term().sendKey(Key::Down);
    s.term().sendKey(Key::Space); // marks BAUM; the focus on KIND is not printed
    ASSERT_TRUE(s.term().waitFor([&] { return marked(s, 4); }));
    s.term().sendKey(Key::F6);
    ASSERT_TRUE(s.waitForPrompt("(A)lle? / (M)arkierung?"));
    s.term().type("M", true);
    ASSERT_TRUE(commandEnded(s, 9)) << s.term().dump();
    EXPECT_EQ(readFileText(printer), head + lines[1]);
    EXPECT_FALSE(marked(s, 4));

    fs::remove(printer);
    // The last report cleared the mark and the focus is on KIND, so Up and Space mark BAUM once
    // more.
    s.term().sendKey(Key::Up);
    s.term().sendKey(Key::Space);
    ASSERT_TRUE(s.term().waitFor([&] { return marked(s, 4); }));
    s.term().sendKey(Key::F6);
    ASSERT_TRUE(s.waitForPrompt("(A)lle? / (M)arkierung?"));
    // Neither A nor M: nothing may be printed, and the file was removed above so that its absence
    // proves it.
    s.term().type("x", true);
    ASSERT_TRUE(commandEnded(s, 9)) << s.term().dump();
    EXPECT_FALSE(fs::exists(printer));
    EXPECT_TRUE(marked(s, 4)) << "any other answer keeps the marks";
    EXPECT_EQ(s.quit(), 0);
}

TEST_F(PaletteExportE2e, F7ExportsTheMarkedAndTheFocusedRows) {
    start();
    s.term().sendKey(Key::Space); // HAUS marked, focus on BAUM
    s.term().sendKey(Key::Down);  // focus on KIND
    // BAUM has had the focus only in passing, so it must not be exported. Waiting for row 5 makes
    // sure F7 finds the focus on KIND.
    ASSERT_TRUE(s.waitForFocusRow(5));
    s.term().sendKey(Key::F7);
    ASSERT_TRUE(commandRan(s, 10)) << s.term().dump();
    EXPECT_TRUE(fs::exists(s.file("HAUS.bmp")));
    EXPECT_FALSE(fs::exists(s.file("BAUM.bmp")));
    ASSERT_TRUE(fs::exists(s.file("KIND.bmp")));
    // The headers of 14 and 40 bytes and 256 colours of 4 bytes make 1078. Each row of 2 pixels is
    // padded to 4 bytes, so two rows add 8, 1086 in all.
    EXPECT_EQ(readFileBytes(s.file("KIND.bmp")).size(), 1078u + 4 * 2);
    EXPECT_FALSE(marked(s, 3));
    EXPECT_EQ(s.quit(), 0);
}

TEST_F(PaletteExportE2e, F8WritesTheHeaderOfTheLoadedDirectory) {
    start();
    s.term().sendKey(Key::F8);
    ASSERT_TRUE(s.term().waitFor([&] { return s.messageBoxShows("wurde erstellt!"); }))
        << s.term().dump();
    ASSERT_TRUE(commandEnded(s, 11));
    const std::string text = readFileText(s.file("pixva.h"));
    EXPECT_NE(text.find("const WORD SPRITE_NUM=3;\r\n"), std::string::npos);
    // The names have to stand in the order of the directory, so that each enum value is the
    // image's index from 0.
    EXPECT_NE(text.find("enum{\r\n       HAUS,\r\n       BAUM,\r\n       KIND,\r\n    };\r\n"),
              std::string::npos);
    EXPECT_EQ(s.quit(), 0);
}

} // namespace
} // namespace pixva::test
