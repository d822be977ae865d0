// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up with its command line, and the shut-down.
#include "tests/app/app_harness.hpp"

#include <gtest/gtest.h>

namespace pixva::test {
namespace {

// Starts the program through AppHarness with different command lines and checks the loaded
// archive, the message box, the beep and the resulting screen. Exactly one argument is loaded;
// none or two leave the list empty without a message. A failed load shows the message box, with a
// beep only when the file is missing. Two further tests check order: the box must appear before
// the main screen is drawn, and shut-down must show the pressed exit label before it clears the
// screen.
struct StartCase {
    const char* what;
    std::vector<std::string> arguments;
    std::uint16_t expectedCount;
    bool messageShown;
    bool beep;
};

TEST(StartUpTest, CommandLine) {
    // 75 letters and the four of ".RES" make 79 characters, the longest name expected to load. The
    // same sound archive is stored under the 80-character name, so only the length can cause that
    // refusal.
    const std::string name79 = std::string(75, 'r') + ".RES";
    const std::string name80 = std::string(76, 'r') + ".RES";
    const StartCase cases[] = {
        {"no argument", {}, 0, false, false},
        {"a resource", {"GOOD.RES"}, 3, false, false},
        {"two arguments", {"GOOD.RES", "GOOD.RES"}, 0, false, false},
        {"a missing file", {"NONE.RES"}, 0, true, true},
        {"a foreign file", {"FOREIGN.RES"}, 0, true, false},
        {"a 79-character name", {name79}, 3, false, false},
        {"an 80-character name", {name80}, 0, true, false},
    };
    for (const StartCase& c : cases) {
        AppHarness h;
        ResourceFixture good = threeImages();
        // Lets the option show whether the archive was taken over: 1 after a load, 0 otherwise.
        good.hiRes = 1;
        good.write(h.dir.file("GOOD.RES"));
        good.write(h.dir.file(name79));
        good.write(h.dir.file(name80));
        writeFileBytes(h.dir.file("FOREIGN.RES"), std::vector<std::uint8_t>(80000, 'x'));

        h.startUp(c.arguments);

        EXPECT_EQ(h.state.archive.imageCount, c.expectedCount) << c.what;
        EXPECT_EQ(h.state.resourceName.empty(), c.expectedCount == 0) << c.what;
        EXPECT_EQ(h.state.options.hiRes, c.expectedCount ? 1 : 0) << c.what;
        EXPECT_EQ(h.messageShown(1000, "geladen werden!"), c.messageShown) << c.what;
        EXPECT_EQ(!h.speaker.calls.empty(), c.beep) << c.what;
        // The main screen and the first page stand in every case.
        EXPECT_EQ(h.row(25, 1, 16), " Beenden: ALT+X ") << c.what;
        EXPECT_EQ(h.row(3, 3, 29).substr(0, 7), c.expectedCount ? "1    SH" : "1      ") << c.what;
        EXPECT_EQ(h.cell(3, 3).attribute, 0x74) << c.what << ": focus on row 0";
        EXPECT_TRUE(h.device.mouseEnabled) << c.what;
    }
}

TEST(StartUpTest, MessageBoxComesBeforeTheMainScreen) {
    AppHarness h;
    h.startUp({"NONE.RES"});
    const PauseShot& shot = h.shot(1000);
    EXPECT_EQ(shot.row(12, 36, 56), "Resource konnte nicht");
    EXPECT_NE(shot.row(25, 1, 16), " Beenden: ALT+X ") << "main screen drawn too early";
}

TEST(ShutDownTest, ShowsTheExitLabelPressedThenLeavesAClearScreen) {
    AppHarness h;
    h.startUp();
    // Drops the shots taken during start-up, so that the one looked up below comes from shutDown.
    h.timer.shots.clear();
    h.program.shutDown();

    const PauseShot& pressed = h.shot(200);
    EXPECT_EQ(pressed.row(25, 1, 16), " Beenden: ALT+X ");
    // Cells are stored row by row, 80 to a row and counted from 0, so this is column 1 of row 25.
    EXPECT_EQ(pressed.cells[24 * 80].attribute, 0x2F);
    for (int row = 1; row <= kScreenRows; ++row)
        for (int column = 1; column <= kScreenColumns; ++column)
            ASSERT_EQ(h.cell(column, row), (Cell{' ', 0x07})) << column << "," << row;
    EXPECT_EQ(h.console.cursorShape(), CursorShape::Underline);
    EXPECT_EQ(h.device.lastShape, CursorShape::Underline);
    EXPECT_FALSE(h.device.mouseEnabled);
}

} // namespace
} // namespace pixva::test
