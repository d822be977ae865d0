// SPDX-License-Identifier: GPL-3.0-or-later
// Paths a user takes through the real program that the other scenarios leave out: the help key,
// the options before a build, editing an answer, a path on the command line, a kill.
#include "tests/e2e/app_session.hpp"
#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/resource_fixture.hpp"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;

// The field is 13 places wide, so it covers columns 42 to 54 of this row.
constexpr int kFieldColumn = 42; // first place of the prompt's answer
constexpr int kFieldRow = 20;

/// The main screen again, with nothing of the last command's boxes left over.
bool backOnMainScreen(AppSession& s) {
    // All the conditions are tested in one look at the screen, so a half-redrawn one does not
    // pass. Both prompt titles used here, "Neue Grafikresource" and "Grafikresource laden",
    // contain "Grafik", so its absence shows the prompt is gone too.
    return s.term().waitFor([&] {
        return s.term().text(1, 25, 16) == " Beenden: ALT+X " &&
               s.term().text(65, 2, 15) == "F1 - Hilfe     " && s.focusedScreenRow() != 0 &&
               !s.messageBoxShows("!") &&
               s.term().text(36, 18, 24).find("Grafik") == std::string::npos;
    });
}

TEST(AppUserPathsTest, F1KeyShowsTheWholeHelpUntilAnyKey) {
    AppSession s;
    ASSERT_TRUE(s.startOnMainScreen());

    s.term().sendKey(Key::F1);
    ASSERT_TRUE(
        s.term().waitForText(25, " Weiter mit beliebiger Taste ... ", std::chrono::seconds(10), 26))
        << s.term().dump();
    // The 52 characters fill columns 15 to 66, and the next check wants the 14 places before them
    // blank.
    EXPECT_EQ(s.term().text(15, 1, 52), " PixelVaultMaker-Anleitung (Weitere Infos PIXVA.TXT)");
    EXPECT_EQ(s.term().text(1, 1, 14), std::string(14, ' '));
    EXPECT_EQ(s.term().colours(15, 1), (CellColours{14, 4})) << "yellow title on red";
    EXPECT_EQ(s.term().colours(26, 25), (CellColours{15, 1})) << "white footer on blue";
    struct Line {
        int row;
        const char* text;
    };
    // Samples from the top, middle and end of the text. Rows 7 and 12 hold an "Ü" or "ü", so they
    // also check that umlauts reach the terminal intact.
    const Line lines[] = {
        {2, "Mit 'F2 - Neu' werden alle Bitmap-Dateien aus dem aktuellen Verzeichnis in eine"},
        {7, "Namen der Resource verglichen. Wenn eine Übereinstimmung erfolgt, wird das"},
        {12, "übernommen werden."},
        {24, "Mit '[X] Sort.-Name' werden alle Bilder sortiert nach Dateinamen eingelesen."},
    };
    for (const Line& line : lines)
        EXPECT_EQ(trimRight(s.term().rowText(line.row)), line.text) << s.term().dump();

    // An ordinary letter without Enter, since any key has to do.
    s.term().type("q");
    ASSERT_TRUE(backOnMainScreen(s)) << s.term().dump();
    // With no resource loaded the list still shows a first row, numbered 1 with offset 0.
    EXPECT_EQ(s.listRow(3), "1                 0");
    EXPECT_EQ(s.term().cellText(66, 15), "X") << "the key only closed the help";
    EXPECT_EQ(s.quit(), 0);
}

TEST(AppUserPathsTest, HiResClickedOnBeforeABuildTakesA640x480Bitmap) {
    AppSession s;
    writeBitmap(s.file("WIDE.BMP"), patternBitmap(640, 480, 4));
    s.start();
    ASSERT_TRUE(s.waitForMainScreen());
    // The option has to be set before F2. Waiting for the X afterwards makes sure the click was
    // taken in before the build begins.
    s.term().click(66, 16);
    ASSERT_TRUE(s.term().waitFor([&] { return s.term().cellText(66, 16) == "X"; }));

    s.term().sendKey(Key::F2);
    ASSERT_TRUE(s.waitForPrompt("  Neue Grafikresource"));
    s.term().type("HI.RES", true);
    ASSERT_TRUE(s.term().waitFor([&] { return s.listRow(3) == "1    WIDE         71702"; },
                                 std::chrono::seconds(20)))
        << s.term().dump();
    ASSERT_TRUE(backOnMainScreen(s));
    EXPECT_EQ(s.panelValue(5), "1");
    // One byte per pixel makes 307200 bytes, and 26 more belong to the image, so the file ends
    // 307226 bytes after the head.
    EXPECT_EQ(s.panelValue(6), std::to_string(kHeadSize + 26 + 640 * 480) + " Bytes");
    EXPECT_EQ(s.panelValue(12), "640");
    EXPECT_EQ(s.term().cellText(66, 16), "X");

    const auto bytes = readFileBytes(s.file("HI.RES"));
    // This has to be an ASSERT: with a shorter file, reading bytes[19] below could run past the
    // end.
    ASSERT_EQ(bytes.size(), kHeadSize + 26 + 640u * 480u);
    EXPECT_EQ(bytes[19], 1) << "HiRes byte";
    // This check means something because the log option is left on here. A refused bitmap would
    // have written the file, as AStartDeletesTheLogOfTheLastRun shows.
    EXPECT_FALSE(fs::exists(s.file("pixva.log"))) << "nothing was refused";
    EXPECT_EQ(s.quit(), 0);
}

TEST(AppUserPathsTest, LogSwitchedOffByAClickLeavesNoLogAfterARefusal) {
    AppSession s;
    writeBitmap(s.file("A.BMP"), patternBitmap(3, 2, 1));
    // Only the extension makes this a bitmap. The build has to refuse it and still take A.BMP,
    // which gives one image in the end.
    writeTextFile(s.file("X.BMP"), "no bitmap at all");
    s.start();
    ASSERT_TRUE(s.waitForMainScreen());
    // Column 66 of row 15 is the log option, on by default, so one click clears its X.
    s.term().click(66, 15);
    ASSERT_TRUE(s.term().waitFor([&] { return s.term().cellText(66, 15) == " "; }));

    s.term().sendKey(Key::F2);
    ASSERT_TRUE(s.waitForPrompt("  Neue Grafikresource"));
    s.term().type("OUT.RES", true);
    ASSERT_TRUE(s.term().waitFor([&] { return s.listRow(3).starts_with("1    A "); }))
        << s.term().dump();
    ASSERT_TRUE(backOnMainScreen(s));
    EXPECT_EQ(s.panelValue(5), "1") << "X.BMP refused";
    EXPECT_EQ(s.term().cellText(66, 15), " ");
    EXPECT_TRUE(fs::exists(s.file("OUT.RES")));
    // The same two input files do leave a log when the option stays on, so its absence here comes
    // from the click.
    EXPECT_FALSE(fs::exists(s.file("pixva.log")));
    EXPECT_EQ(s.quit(), 0);
}

TEST(AppUserPathsTest, AnswerEditedWithBackspaceAndLeftLoadsTheNameLeftStanding) {
    AppSession s;
    numberedImages(4).write(s.file("GAME.RES"));
    s.start();
    ASSERT_TRUE(s.waitForMainScreen());

    s.term().sendKey(Key::F3);
    ASSERT_TRUE(s.waitForPrompt(" Grafikresource laden"));
    // Reads the whole field, so places not yet typed in, shown as underscores, are compared as
    // well.
    const auto field = [&] { return s.term().text(kFieldColumn, kFieldRow, 13); };
    s.term().type("XX");
    ASSERT_TRUE(s.term().waitFor([&] { return field() == "XX___________"; })) << field();
    s.term().sendKey(Key::Backspace);
    // A place taken back turns into a blank and not into an underscore again, so 11 underscores
    // remain after two letters were typed.
    ASSERT_TRUE(s.term().waitFor([&] { return field() == "X ___________"; })) << field();
    // Left takes back a character just as Backspace does; it does not merely move the cursor.
    s.term().sendKey(Key::Left);
    ASSERT_TRUE(s.term().waitFor([&] { return field() == "  ___________"; })) << field();
    // There is no change on the screen to wait for. If the cursor moved in front of the field, the
    // letters typed next would land in the wrong places and the check below would fail.
    s.term().sendKey(Key::Backspace); // nothing left to take back
    s.term().type("GAMEX");
    s.term().sendKey(Key::Backspace);
    s.term().type(".RES");
    // The dot takes the place of the X taken back. Eight characters and five underscores fill the
    // 13 places, and the cursor stands at column 42 + 8 = 50.
    ASSERT_TRUE(s.term().waitFor([&] { return field() == "GAME.RES_____"; })) << field();
    EXPECT_EQ(s.term().cursorPosition(), (std::pair<int, int>{kFieldColumn + 8, kFieldRow}))
        << "the cursor stands after the answer";
    // Enter is sent on its own, so the field could be checked while the prompt was still open.
    s.term().send("\r");

    // The row alone is not enough: a box with "Resource" in it may still stand when the list is
    // already filled.
    ASSERT_TRUE(s.term().waitFor([&] {
        return s.listRow(3) == "1    IMG0         71702" && !s.messageBoxShows("Resource");
    })) << s.term().dump();
    ASSERT_TRUE(backOnMainScreen(s));
    EXPECT_EQ(s.panelValue(3), "GAME.RES");
    EXPECT_EQ(s.panelValue(5), "4");
    EXPECT_EQ(s.quit(), 0);
}

TEST(AppUserPathsTest, SigtermEndsTheProgramAndGivesTheTerminalBack) {
    AppSession s;
    ASSERT_TRUE(s.startOnMainScreen());
    // These two preconditions give the checks after the kill their meaning. Had the mouse never
    // been on or the cursor never hidden, those checks would pass without the program restoring
    // anything.
    ASSERT_NE(s.term().mouseMode(), 0);
    ASSERT_FALSE(s.term().cursorVisible()) << "the main screen hides the cursor";

    ASSERT_EQ(kill(s.term().pid(), SIGTERM), 0);
    // The program has to tidy up and still die of SIGTERM, so that its parent sees the signal and
    // not an exit code. Waiting comes first, because the terminal's modes are only final once the
    // program has ended.
    EXPECT_EQ(s.term().waitForExit(), std::nullopt) << "ended by the signal, not an exit";
    EXPECT_FALSE(s.term().running());
    EXPECT_EQ(s.term().endingSignal(), SIGTERM);
    EXPECT_EQ(s.term().mouseMode(), 0) << "mouse reporting is off again";
    EXPECT_TRUE(s.term().cursorVisible());
    EXPECT_NE(s.term().text(1, 25, 16), " Beenden: ALT+X ") << "the program's screen is left";
}

TEST(AppUserPathsTest, LongPathOnTheCommandLineShowsItsEndInsideThePanel) {
    AppSession s;
    fs::create_directories(s.file("graphics/sprites"));
    numberedImages(2).write(s.file("graphics/sprites/GAME.RES"));
    // Taken before the program starts, so the expected size comes from the fixture's file alone.
    const auto size = fs::file_size(s.file("graphics/sprites/GAME.RES"));
    s.start({"graphics/sprites/GAME.RES"});
    ASSERT_TRUE(s.waitForMainScreen()) << s.term().dump();

    EXPECT_EQ(s.listRow(3), "1    IMG0         71702");
    EXPECT_EQ(s.panelValue(5), "2");
    // The path has 25 characters and the panel 20 places, columns 44 to 63. Two dots and the last
    // 18 characters fit exactly; the whole path would run on to column 68, over the frame at 64.
    EXPECT_EQ(s.term().text(44, 3, 20), "..s/sprites/GAME.RES");
    EXPECT_EQ(s.term().cellText(64, 3), "│") << "the frame stays";
    EXPECT_EQ(s.panelValue(6), std::to_string(size) + " Bytes") << s.term().dump();
    EXPECT_EQ(s.quit(), 0);
}

TEST(AppUserPathsTest, AStartDeletesTheLogOfTheLastRun) {
    AppSession s;
    writeTextFile(s.file("pixva.log"), "OLD.BMP left over from the last run\r\n");
    writeBitmap(s.file("A.BMP"), patternBitmap(3, 2, 1));
    writeTextFile(s.file("X.BMP"), "no bitmap at all");
    s.start();
    ASSERT_TRUE(s.waitForMainScreen()) << s.term().dump();
    // Checked before F2, so the deletion can only come from the start and not from the build.
    EXPECT_FALSE(fs::exists(s.file("pixva.log"))) << "deleted when the program starts";

    s.term().sendKey(Key::F2);
    ASSERT_TRUE(s.waitForPrompt("  Neue Grafikresource"));
    s.term().type("OUT.RES", true);
    ASSERT_TRUE(s.term().waitFor([&] { return s.listRow(3).starts_with("1    A "); }))
        << s.term().dump();
    ASSERT_TRUE(backOnMainScreen(s));
    // The refusal of X.BMP writes a new log, which must name that file and carry nothing over from
    // the old one.
    const std::string log = readFileText(s.file("pixva.log"));
    EXPECT_EQ(log.find("OLD.BMP"), std::string::npos) << log;
    EXPECT_NE(log.find("X.BMP"), std::string::npos) << log;
    EXPECT_EQ(s.quit(), 0);
}

} // namespace
} // namespace pixva::test
