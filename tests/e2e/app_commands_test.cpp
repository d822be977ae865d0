// SPDX-License-Identifier: GPL-3.0-or-later
// F2, F3 and F4 in a real terminal: files on disk and the list on screen.
#include "tests/e2e/app_session.hpp"
#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/resource_fixture.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;

// Drives the running program by function keys and Enter, and compares the list, the side panel,
// the bell count and the files on disk with what each command should leave. Every test writes its
// input files before start(), waits for the main screen, and ends with quit() returning 0. After
// F2, F3 or F4 the prompt must be on screen before a name is typed. The list begins on screen row
// 3, so the first entry of a page is read with listRow(3).
TEST(AppCommandsTest, NewBuildsTheFolderBitmapsIntoAFileAndListsThem) {
    AppSession s;
    writeBitmap(s.file("ZEBRA.bmp"), patternBitmap(4, 3, 1));
    writeBitmap(s.file("APPLE.bmp"), patternBitmap(2, 2, 2));
    writeBitmap(s.file("BIG.bmp"), patternBitmap(400, 300, 3)); // too large without HiRes
    s.start();
    ASSERT_TRUE(s.waitForMainScreen());

    s.term().sendKey(Key::F2);
    ASSERT_TRUE(s.waitForPrompt("  Neue Grafikresource"));
    EXPECT_TRUE(s.term().spanHasColours(65, 5, 15, kPressedLabel));
    s.term().type("NEW.RES", true);
    // The entries must come in name order, whatever order the folder gives the files in.
    ASSERT_TRUE(s.term().waitFor([&] { return s.listRow(3).starts_with("1    APPLE"); }))
        << s.term().dump();
    EXPECT_TRUE(s.waitForMainScreen());
    // With the first image at 71702, as in the load test below, APPLE takes 71732 - 71702 = 30
    // bytes and ZEBRA 71770 - 71732 = 38. The 8 bytes between them are the difference in pixels, 4
    // x 3 against 2 x 2.
    EXPECT_EQ(s.listRow(4), "2    ZEBRA        71732");
    // An empty row shows its number and offset 0: BIG was left out and took no entry.
    EXPECT_EQ(s.listRow(5), "3                 0");
    EXPECT_EQ(s.panelValue(3), "NEW.RES");
    EXPECT_EQ(s.panelValue(5), "2");
    EXPECT_EQ(s.panelValue(6), "71770 Bytes");
    EXPECT_TRUE(s.term().spanHasColours(65, 5, 15, {0, 7})) << "label back to normal";

    const auto bytes = readFileBytes(s.file("NEW.RES"));
    // Has to end the test on a mismatch, because a file under 19 bytes would send the range below
    // past its end.
    ASSERT_EQ(bytes.size(), 71770u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 19), std::string(kIdentification));
    EXPECT_NE(readFileText(s.file("pixva.log")).find("BIG"), std::string::npos);
    EXPECT_EQ(s.quit(), 0);
}

TEST(AppCommandsTest, LoadTakesAGoodFileAndEmptiesTheListOnAMissingOrForeignOne) {
    AppSession s;
    ResourceFixture game = numberedImages(3);
    game.write(s.file("GAME.RES"));
    numberedImages(5).write(s.file("OTHER.RES"));
    // Longer than the 71702 bytes that precede the first image in a good file, so it is the
    // content that is wrong and not merely a short length.
    writeFileBytes(s.file("FOREIGN.RES"), std::vector<std::uint8_t>(72000, 'P'));
    s.start({"GAME.RES"});
    ASSERT_TRUE(s.waitForMainScreen());

    struct Step {
        const char* name;
        const char* message;
        std::string firstRow;
        std::string count;
        bool beep;
    };
    // Good and bad files alternate, so each failure has a filled list to empty and GAME.RES shows
    // that loading still works after one. Only the missing file beeps; the foreign one gives the
    // same message silently.
    const Step steps[] = {
        {"OTHER.RES", "Resource wird geladen !", "1    IMG0         71702", "5", false},
        {"NONE.RES", "Resource konnte nicht", "1                 0", "0", true},
        {"GAME.RES", "Resource wird geladen !", "1    IMG0         71702", "3", false},
        {"FOREIGN.RES", "Resource konnte nicht", "1                 0", "0", false},
    };
    for (const Step& step : steps) {
        // The bell counter runs on through all steps, so each step compares with its own starting
        // value.
        const int bellsBefore = s.term().bells();
        s.term().sendKey(Key::F3);
        ASSERT_TRUE(s.waitForPrompt(" Grafikresource laden")) << step.name;
        s.term().type(step.name, true);
        // The message has to be seen before the next wait asks for its absence. OTHER.RES has the
        // same first row as GAME.RES, so without this the next wait could succeed on the old
        // screen.
        EXPECT_TRUE(s.term().waitFor([&] { return s.messageBoxShows(step.message); })) << step.name;
        ASSERT_TRUE(s.term().waitFor([&] {
            return !s.messageBoxShows(step.message) && s.listRow(3) == step.firstRow &&
                   s.term().spanHasColours(65, 6, 15, {0, 7});
        })) << step.name
            << "\n"
            << s.term().dump();
        EXPECT_EQ(s.panelValue(5), step.count) << step.name;
        EXPECT_EQ(s.panelValue(3), step.count == "0" ? "" : step.name) << step.name;
        EXPECT_EQ(s.term().bells() > bellsBefore, step.beep) << step.name;
    }
    EXPECT_EQ(s.quit(), 0);
}

TEST(AppCommandsTest, SearchShowsThePageOfAHitAndKeepsThePageOnAMiss) {
    AppSession s;
    ResourceFixture f = numberedImages(30);
    f.images[25].name = "TARGET";
    f.write(s.file("GAME.RES"));
    s.start({"GAME.RES"});
    ASSERT_TRUE(s.waitForMainScreen());

    s.term().sendKey(Key::F4);
    ASSERT_TRUE(s.waitForPrompt("     Bildname suchen"));
    s.term().type("target", true);
    // Index 25 is entry 26. A page holds 21 entries, so the second page starts with entry 22 on
    // row 3 and entry 26 stands on row 3 + 25 - 21 = 7.
    ASSERT_TRUE(s.waitForFocusRow(3 + 25 - 21)) << s.term().dump();
    EXPECT_TRUE(s.listRow(3).starts_with("22   IMG21"));
    EXPECT_TRUE(s.listRow(7).starts_with("26   TARGET"));

    s.term().sendKey(Key::F4);
    ASSERT_TRUE(s.waitForPrompt("     Bildname suchen"));
    // The start of an existing name is not a hit: the whole name has to match, though letter case
    // does not matter, as the search for "target" showed.
    s.term().type("TARGE", true);
    EXPECT_TRUE(s.term().waitFor([&] { return s.messageBoxShows("Suchbegriff nicht gefunden!"); }));
    ASSERT_TRUE(s.waitForMainScreen());
    EXPECT_EQ(s.focusedScreenRow(), 7);
    EXPECT_TRUE(s.listRow(3).starts_with("22   IMG21"));
    EXPECT_EQ(s.quit(), 0);
}

TEST(AppCommandsTest, EnterShowsTheFocusedImageUntilAKeyAndBeepsOnAnEmptyRow) {
    AppSession s;
    numberedImages(2).write(s.file("GAME.RES"));
    s.start({"GAME.RES"});
    ASSERT_TRUE(s.waitForMainScreen());

    s.term().sendKey(Key::Enter);
    ASSERT_TRUE(s.term().waitFor([&] { return s.term().text(1, 25, 16) != " Beenden: ALT+X "; }))
        << "the picture replaces the text screen";
    s.term().sendKey(Key::Space);
    ASSERT_TRUE(s.waitForMainScreen());
    EXPECT_EQ(s.term().text(65, 12, 15), "RET- Anzeigen  ");
    EXPECT_EQ(s.focusedScreenRow(), 3) << "the key that ended the picture did not mark";

    // Two images fill rows 3 and 4, so two steps down from row 3 reach the first empty row.
    s.term().sendKey(Key::Down);
    s.term().sendKey(Key::Down);
    ASSERT_TRUE(s.waitForFocusRow(5));
    const int bells = s.term().bells();
    s.term().sendKey(Key::Enter);
    EXPECT_TRUE(s.term().waitFor([&] { return s.term().bells() > bells; }));
    EXPECT_TRUE(s.waitForMainScreen());
    EXPECT_FALSE(s.messageBoxShows("SVGA"));
    EXPECT_EQ(s.quit(), 0);
}

} // namespace
} // namespace pixva::test
