// SPDX-License-Identifier: GPL-3.0-or-later
// The command flows of the dispatcher against the scripted console and real resource files.
#include "app/command_code.hpp"
#include "tests/app/app_harness.hpp"
#include "tests/support/bitmap_fixture.hpp"

#include "resource/bitmap_check.hpp"
#include <filesystem>

#include <gtest/gtest.h>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;

// Runs single command codes through the dispatcher and checks what each leaves behind in the
// application state, the resource file, the screen and the fake devices. A test queues the answers
// to a command's questions first, then calls run, because the prompts read from the scripted
// console. Messages are checked through the screens recorded at timer pauses, so a pause length
// such as 400 or 600 picks out the message that was up. The fixture loads three images, SHIP, ROCK
// and STAR, as rows 0 to 2 of TEST.RES; tests that need another start build their own harness.
class DispatcherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        h.startUp();
        fixture = threeImages();
        h.load(fixture);
        // Pauses recorded while starting and loading are dropped, so checks on the first pause or
        // on the exact list of pauses see the tested command alone.
        h.timer.shots.clear();
    }
    // Reads the file from disk on each call, so a copy taken before a command can be compared with
    // one taken after it.
    std::vector<std::uint8_t> file() const { return readFileBytes(h.dir.file("TEST.RES")); }

    AppHarness h;
    // Kept after loading because offsetOf(i) gives the place of image i in the file, which the
    // palette and display checks need.
    ResourceFixture fixture;
};

TEST_F(DispatcherTest, EveryCommandEndsWithTheCodeCleared) {
    const std::uint16_t commands[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                      13, 14, 19, 20, 21, 22, 23, 24, 25, 26, 27, 99};
    for (std::uint16_t command : commands) {
        // A harness per command keeps files, marks and unread keys of one command from reaching
        // the next.
        AppHarness fresh;
        fresh.startUp();
        fresh.mouse.resetMouse();
        // Commands that ask questions find an empty answer for each of them here; answers that are
        // not used vanish with the harness.
        fresh.device.pushText("\r\r\r\r");
        // Gives the list click a valid target: list rows start at screen row 3, so row 5 is index
        // 2 on the first page.
        fresh.state.pointerRow = 5;
        fresh.run(static_cast<CommandCode>(command));
        EXPECT_EQ(fresh.state.command, 0) << command;
    }
}

TEST_F(DispatcherTest, ListSavedFollowsWhatTheCommandChanges) {
    struct Case {
        std::uint16_t command;
        int expected; // -1: kept
    };
    const Case cases[] = {{0, -1},  {1, -1}, {2, 0},   {3, 0},  {4, 0},   {5, -1},
                          {6, -1},  {7, -1}, {8, -1},  {9, -1}, {10, -1}, {11, -1},
                          {12, -1}, {13, 1}, {17, -1}, {20, 0}, {21, 0},  {22, 0},
                          {23, 0},  {24, 1}, {25, 1},  {26, 1}};
    for (const Case& c : cases) {
        // Both start values are needed to tell keeping from setting. A command that sets the flag
        // to 1 looks the same as one that keeps it when the flag starts at 1.
        for (std::uint8_t before : {std::uint8_t{0}, std::uint8_t{1}}) {
            AppHarness fresh;
            fresh.startUp();
            fresh.device.pushText("\r\r\r\r");
            fresh.state.pointerRow = 5;
            fresh.screen.listSaved = before;
            fresh.run(static_cast<CommandCode>(c.command));
            // Command 5 is expected to give 0 from 0 and 1 from 1, while command 2 must give 0
            // from both.
            const int expected = c.expected < 0 ? before : c.expected;
            EXPECT_EQ(fresh.screen.listSaved, expected)
                << "command " << c.command << " from " << int{before};
        }
    }
}

TEST_F(DispatcherTest, PaletteForFocusedAndMarkedRowsCopiesOnlyTheFocusedBitmap) {
    const BitmapRecipe ship = patternBitmap(4, 3, 9);
    writeBitmap(h.dir.file("SHIP.bmp"), ship);
    // STAR gets a bitmap of a different pattern, so the palette check below can show whose colours
    // were copied when two rows take part.
    writeBitmap(h.dir.file("STAR.bmp"), patternBitmap(3, 3, 5));
    h.state.focusIndex = 0;
    h.state.marks[2] = 1;
    // The first answer is the palette number, the second agrees to copying the colours from the
    // bitmap.
    h.device.pushText("7\rJ\r");

    h.run(CmdPalette);

    const auto bytes = file();
    EXPECT_EQ(storedPaletteNumber(bytes, fixture.offsetOf(0)), 7);
    // ROCK is neither focused nor marked, so it keeps the palette number 2 it was loaded with.
    EXPECT_EQ(storedPaletteNumber(bytes, fixture.offsetOf(1)), 2);
    EXPECT_EQ(storedPaletteNumber(bytes, fixture.offsetOf(2)), 7);
    // The expected colours come from the focused SHIP. Had the marked STAR been copied as well,
    // being later in the list it could have replaced them.
    const Palette expected = sixBitPalette(ship);
    EXPECT_EQ(storedPalette(bytes, 7), expected);
    EXPECT_TRUE(h.state.marks == MarkSet{});
    EXPECT_EQ(h.timer.pauses().back(), 400);
}

TEST_F(DispatcherTest, PaletteWithoutCopyAnswerOnlySetsNumbers) {
    const auto before = file();
    h.state.focusIndex = 1;
    h.device.pushText("5\rn\r");
    h.run(CmdPalette);
    const auto bytes = file();
    EXPECT_EQ(storedPaletteNumber(bytes, fixture.offsetOf(1)), 5);
    // The number of ROCK changes, but the colours stored under palette 5 must equal those from
    // before the command, since the copy was declined.
    EXPECT_EQ(storedPalette(bytes, 5), storedPalette(before, 5));
    // The literal is split after \x81 because b is a hexadecimal digit and would otherwise be
    // taken into the escape.
    EXPECT_TRUE(h.messageShown(400, "Paletten-Nr. in ROCK \x81"
                                    "bernommen!"));
}

TEST_F(DispatcherTest, InvalidPaletteNumberAsksNothingMoreAndKeepsMarks) {
    for (const char* answer : {"x\r", "\r"}) {
        AppHarness fresh;
        fresh.startUp();
        fresh.load(threeImages());
        fresh.state.marks[1] = 1;
        fresh.device.pushText(answer);
        // An answer to the copy question lies ready although that question must not come. It has
        // to be still unread afterwards, which the keyAvailable check proves.
        fresh.device.pushText("j\r");
        const auto before = readFileBytes(fresh.dir.file("TEST.RES"));

        fresh.run(CmdPalette);

        // A letter and an empty answer both leave 10 as the palette number, and the command then
        // stops before touching marks or file.
        EXPECT_EQ(fresh.state.paletteNumber, 10);
        EXPECT_EQ(fresh.state.marks[1], 1);
        EXPECT_TRUE(fresh.console.keyAvailable()) << "a second question was asked";
        EXPECT_EQ(readFileBytes(fresh.dir.file("TEST.RES")), before);
        EXPECT_TRUE(fresh.messageShown(400, "Paletten-Nr. ist ung\x81ltig!"));
    }
}

TEST_F(DispatcherTest, PaletteOnAnEmptyRowAsksBothQuestionsAndChangesNothing) {
    const auto before = file();
    h.state.focusIndex = 5;
    h.state.marks[8] = 1; // empty rows are never visited
    h.device.pushText("3\rj\r");
    h.run(CmdPalette);
    // No key left over means both questions were asked, even though no row with an image was there
    // to receive the number.
    EXPECT_FALSE(h.console.keyAvailable());
    EXPECT_EQ(file(), before);
    // The marks are cleared although nothing was written, unlike after an invalid number, where
    // they stay.
    EXPECT_TRUE(h.state.marks == MarkSet{});
}

TEST_F(DispatcherTest, PrintAnswers) {
    struct Case {
        const char* answer;
        std::size_t jobs;
        bool marksKept;
    };
    // A and M each send one job in either letter case, but M also uses up the marks. Another
    // letter or an empty answer prints nothing and keeps them.
    const Case cases[] = {{"A\r", 1, true},  {"a\r", 1, true}, {"M\r", 1, false},
                          {"m\r", 1, false}, {"x\r", 0, true}, {"\r", 0, true}};
    for (const Case& c : cases) {
        AppHarness fresh;
        fresh.startUp();
        fresh.load(threeImages());
        fresh.state.marks[1] = 1;
        fresh.device.pushText(c.answer);
        fresh.timer.shots.clear();
        fresh.run(CmdPrint);
        EXPECT_EQ(fresh.printer.jobs.size(), c.jobs) << c.answer;
        EXPECT_EQ(fresh.state.marks[1] == 1, c.marksKept) << c.answer;
        EXPECT_EQ(fresh.timer.pauses().back(), 600) << c.answer;
    }
}

TEST_F(DispatcherTest, ExportWritesFocusedAndMarkedImagesAndClearsMarks) {
    h.state.focusIndex = 1;
    h.state.marks[2] = 1;
    // Row 10 holds no image; its mark must cause no file and still be cleared with the others.
    h.state.marks[10] = 1;
    h.run(CmdExport);
    EXPECT_FALSE(fs::exists(h.dir.file("SHIP.bmp")));
    EXPECT_TRUE(fs::exists(h.dir.file("ROCK.bmp")));
    EXPECT_TRUE(fs::exists(h.dir.file("STAR.bmp")));
    EXPECT_TRUE(h.state.marks == MarkSet{});
    EXPECT_EQ(h.timer.pauses().back(), 400);
}

TEST_F(DispatcherTest, HeaderAnnouncedOnlyWhenWritten) {
    h.run(CmdHeader);
    EXPECT_TRUE(fs::exists(h.dir.file("pixva.h")));
    EXPECT_TRUE(h.messageShown(800, "Datei PIXVA.H (f\x81r C-Compiler)"));
    EXPECT_TRUE(h.speaker.calls.empty());

    AppHarness blocked;
    blocked.startUp();
    // A directory already bearing the name makes creating the file fail without depending on
    // access rights.
    fs::create_directory(blocked.dir.file("pixva.h")); // cannot be created as a file
    blocked.run(CmdHeader);
    EXPECT_FALSE(blocked.messageShown(800, "PIXVA.H"));
    // Stops the test when no beep was recorded, since front() on an empty list is undefined.
    ASSERT_FALSE(blocked.speaker.calls.empty());
    EXPECT_EQ(blocked.speaker.calls.front(), (FakeSpeaker::Call{true, 100}));
    // Failure ends with a pause of the same 800 ms as success, so the message text and the beep
    // tell the two apart, not the timing.
    EXPECT_EQ(blocked.timer.pauses().back(), 800);
}

TEST_F(DispatcherTest, ShowHandsTheFocusedRowToTheDisplayUnderThePressedLabel) {
    h.state.focusIndex = 2;
    // This key must survive the command: after a shown image the dispatcher reads none itself.
    h.device.pushText("x");
    h.run(CmdShow);
    ASSERT_EQ(h.display.calls.size(), 1u);
    EXPECT_EQ(h.display.calls[0].fileName, "TEST.RES");
    EXPECT_EQ(h.display.calls[0].offset, fixture.offsetOf(2));
    // The label is captured during the display call, when it carries its pressed text. The last
    // check sees it back to normal after the command.
    EXPECT_EQ(h.display.calls[0].labelRow12, "RET- Bearbeiten");
    EXPECT_EQ(h.timer.pauses().front(), 200);
    EXPECT_TRUE(h.console.keyAvailable()) << "no key is waited for after a shown image";
    EXPECT_EQ(h.row(12, 65, 79), "RET- Anzeigen  ");
}

TEST(DispatcherFailedDisplay, SaysWhyTheImageIsNotShownAndWaitsForOneKey) {
    struct Case {
        ShowResult result;
        int firstColumn;
        const char* line12;
        const char* line13;
    } const cases[] = {
        {ShowResult::NoMode, 28, "SVGA-Modus konnte nicht initialisiert",
         "werden (VESA-Treiber geladen?)."},
        // A damaged block is no missing video driver.
        {ShowResult::Unreadable, 31, "Bild kann nicht gelesen werden!",
         "Die Bilddaten sind besch\x84"
         "digt."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line12);
        AppHarness h;
        h.startUp();
        h.load(threeImages());
        h.display.result = c.result;
        h.device.setKeysPerPoll(1);
        h.device.pushText("xy");
        // Screens recorded during start-up and loading are removed, so the front entry is the
        // screen on which this command waited for its key.
        h.device.screenAtKey.clear();
        h.run(CmdShow);
        ASSERT_FALSE(h.device.screenAtKey.empty());
        const CellGrid& waiting = h.device.screenAtKey.front();
        const auto length = static_cast<int>(std::string_view(c.line12).size());
        // The column range is inclusive, hence the minus one: the 31 characters of the second
        // message starting at column 31 end at column 61.
        EXPECT_EQ(gridRow(waiting, 12, c.firstColumn, c.firstColumn + length - 1), c.line12);
        EXPECT_NE(gridRow(waiting, 13, 27, 66).find(c.line13), std::string::npos);
        // The label starts at column 65, but the message box covers its first two characters, so
        // the visible part begins with the T at column 67.
        EXPECT_EQ(gridRow(waiting, 12, 67, 79), "T- Bearbeiten") << "label beside the box";
        EXPECT_EQ(h.console.readKey(), 'y') << "exactly one key is read";
        EXPECT_EQ(h.row(12, 65, 79), "RET- Anzeigen  ");
    }
}

TEST_F(DispatcherTest, ClickOnARowFocusesItDrawsTheListAndShowsItsImage) {
    h.state.pointerRow = 4;
    h.run(CmdShowRow);
    // The first list row is screen row 3, so a click on row 4 with top index 0 gives index 1.
    EXPECT_EQ(h.state.focusIndex, 1);
    ASSERT_EQ(h.display.calls.size(), 1u);
    EXPECT_EQ(h.display.calls[0].offset, fixture.offsetOf(1));
    EXPECT_EQ(h.timer.pauses(), std::vector<std::uint16_t>{200});
    // The list was drawn with the new focus before the pause.
    EXPECT_EQ(h.shot(200).cells[3 * 80 + 2].attribute, 0x74);
}

TEST_F(DispatcherTest, ClickBelowTheLastRowOfTheLastPageFocusesRow3999) {
    h.state.topIndex = 3990;
    h.state.focusIndex = 3990;
    // Row 23 would give 3990 + 23 - 3 = 4010, past the end of the list, so the focus must stop at
    // 3999. That row is empty, which is why the display gets offset 0.
    h.state.pointerRow = 23;
    h.run(CmdShowRow);
    EXPECT_EQ(h.state.focusIndex, 3999);
    ASSERT_EQ(h.display.calls.size(), 1u);
    EXPECT_EQ(h.display.calls[0].offset, 0u);
}

TEST_F(DispatcherTest, BuildSaysHowManyFilesItLeftOut) {
    struct Case {
        const char* label;
        std::vector<std::string> badFiles;
        const char* shown; // nothing when no file was left out
    } const cases[] = {
        {"all taken", {}, nullptr},
        {"two refused", {"T1.BMP", "T2.BMP"}, "Nicht verpackte Dateien: 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AppHarness fresh;
        writeBitmap(fresh.dir.file("A.BMP"), {});
        // Plain text under a BMP name is refused by the build, while A.BMP is still packed, so the
        // image count is 1 in both cases.
        for (const std::string& name : c.badFiles)
            writeTextFile(fresh.dir.file(name), "text");
        fresh.device.pushText("OUT.RES\r");
        fresh.run(CmdNew);
        EXPECT_EQ(fresh.state.archive.imageCount, 1);
        if (c.shown) {
            EXPECT_TRUE(fresh.messageShown(1000, c.shown));
            EXPECT_TRUE(fresh.messageShown(1000, "\"pixva.log\" nennt sie."));
        } else {
            EXPECT_FALSE(fresh.messageShown(1000, "Nicht verpackte Dateien"));
        }
    }
}

TEST_F(DispatcherTest, LoadReplacesTheDirectoryOrEmptiesIt) {
    ResourceFixture other = numberedImages(5);
    other.hiRes = 1;
    other.write(h.dir.file("OTHER.RES"));
    h.state.marks[0] = 1;
    h.device.pushText("OTHER.RES\r");
    h.run(CmdLoad);
    EXPECT_EQ(h.state.archive.imageCount, 5);
    EXPECT_EQ(h.state.resourceName, "OTHER.RES");
    // The option is taken from the loaded file, and the size limits checked next follow from it.
    EXPECT_EQ(h.state.options.hiRes, 1);
    EXPECT_EQ(sizeLimitsFor(h.state.options.hiRes).width, 1024u);
    EXPECT_EQ(h.state.marks[0], 0);
    EXPECT_TRUE(h.messageShown(400, "Resource wird geladen !"));

    // Separates the two loads, so the failure message found below can come from the second one
    // alone.
    h.timer.shots.clear();
    h.device.pushText("MISSING.RES\r");
    h.run(CmdLoad);
    EXPECT_EQ(h.state.archive.imageCount, 0);
    EXPECT_EQ(h.state.resourceName, "");
    // A failed load does not keep the old directory: its rows go back to the single blank that
    // names an empty row.
    EXPECT_EQ(nameText(h.state.archive.rows[0].name), " ");
    EXPECT_TRUE(h.messageShown(400, "geladen werden!"));
    EXPECT_FALSE(h.speaker.calls.empty()) << "the loader beeps for a missing file";
}

TEST_F(DispatcherTest, SearchMovesToThePageOfTheHitOrStaysOnAMiss) {
    AppHarness big;
    big.startUp();
    ResourceFixture f = numberedImages(100);
    f.images[70].name = "BOAT";
    big.load(f);
    big.state.topIndex = 21;
    big.state.focusIndex = 25;

    big.device.pushText("boat\r");
    big.run(CmdSearch);
    // Pages hold 21 rows, so the hit at 70 lies on the page starting at 70 / 21 * 21 = 63. The
    // lower-case search text still finds BOAT.
    EXPECT_EQ(big.state.topIndex, 63);
    EXPECT_EQ(big.state.focusIndex, 70);
    EXPECT_EQ(big.cell(3, 3 + 70 - 63).attribute, 0x74) << "found row highlighted";

    big.timer.shots.clear();
    // BOA is just the beginning of BOAT. The search compares whole names, so this is a miss and
    // the position stays.
    big.device.pushText("BOA\r");
    big.run(CmdSearch);
    EXPECT_EQ(big.state.topIndex, 63);
    EXPECT_EQ(big.state.focusIndex, 70);
    EXPECT_TRUE(big.messageShown(600, "Suchbegriff nicht gefunden!"));
}

TEST_F(DispatcherTest, SearchForABlankFindsTheFirstEmptyRow) {
    h.device.pushText(" \r");
    h.run(CmdSearch);
    // Empty rows carry a single blank as their name; with images in rows 0 to 2, the first match
    // is row 3.
    EXPECT_EQ(h.state.focusIndex, 3);
}

TEST_F(DispatcherTest, TogglesChangeOnlyTheirOption) {
    h.run(CmdHiRes);
    EXPECT_EQ(h.state.options.hiRes, 1);
    EXPECT_EQ(sizeLimitsFor(h.state.options.hiRes).width, 1024u);
    EXPECT_EQ(sizeLimitsFor(h.state.options.hiRes).height, 768u);
    EXPECT_EQ(h.cell(66, 16).character, 'X');
    h.run(CmdHiRes);
    EXPECT_EQ(h.state.options.hiRes, 0);
    EXPECT_EQ(sizeLimitsFor(h.state.options.hiRes).width, 320u);
    EXPECT_EQ(sizeLimitsFor(h.state.options.hiRes).height, 200u);
    EXPECT_EQ(h.cell(66, 16).character, ' ');

    h.run(CmdLog);
    EXPECT_EQ(h.state.options.logFile, 0);
    EXPECT_EQ(h.cell(66, 15).character, ' ');
    h.run(CmdSort);
    EXPECT_EQ(h.state.options.sortByName, 0);
    EXPECT_EQ(h.cell(66, 17).character, ' ');
    // Four toggles make four pauses of 200 ms, and any further pause would break this comparison.
    EXPECT_EQ(h.timer.pauses(), (std::vector<std::uint16_t>{200, 200, 200, 200}));
}

TEST_F(DispatcherTest, HelpShowsItsLabelAndReturnsAfterAKey) {
    h.device.pushText("q");
    h.run(CmdHelp);
    EXPECT_FALSE(h.console.keyAvailable());
    EXPECT_EQ(h.row(2, 65, 79), "F1 - Hilfe     ");
    EXPECT_EQ(h.cell(65, 2).attribute, 0x70);
}

} // namespace
} // namespace pixva::test
