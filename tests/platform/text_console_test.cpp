// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pc_keys.hpp"
#include "platform/text_console.hpp"

#include "tests/support/scripted_console_device.hpp"

#include <gtest/gtest.h>

namespace pixva::test {
namespace {

// Exercises the 80 by 25 text screen against a scripted device that feeds keys and mouse states
// and records what is presented. Writes change the console's own cells, which reach the device
// when the console presents them. Input travels the other way: steps are pushed to the device
// first, and the console then peeks, reads or waits for them. Columns and rows start at 1, while
// the cell array starts at 0.
class TextConsoleTest : public testing::Test {
  protected:
    ScriptedConsole term;
    // Both references point into term, so term has to be declared before them: members are
    // initialised in declaration order.
    TextConsole& console = term.console;
    ScriptedConsoleDevice& device = term.device;
};

// Traced: ab fills columns 5 and 6 of row 3, the line feed goes to row 4 at column 7, and carriage
// return with line feed puts ef at column 1 of row 5.
TEST_F(TextConsoleTest, WriteFollowsLineFeedAndCarriageReturn) {
    console.moveCursor(5, 3);
    console.write("ab\ncd\r\nef");
    EXPECT_EQ(rowText(console, 3, 5, 6), "ab");
    EXPECT_EQ(rowText(console, 4, 7, 8), "cd") << "line feed keeps the column";
    EXPECT_EQ(rowText(console, 5, 1, 2), "ef");
    EXPECT_EQ(console.cursorColumn(), 3);
    EXPECT_EQ(console.cursorRow(), 5);
}

TEST_F(TextConsoleTest, ControlBytesOtherThanLineEndsAreGlyphs) {
    // The length is given because the text holds a zero byte, where a plain C string would end.
    console.write(std::string_view{"\x1b\x07\x08\x00", 4});
    EXPECT_EQ(console.cell(1, 1).character, 0x1B);
    EXPECT_EQ(console.cell(2, 1).character, 0x07);
    EXPECT_EQ(console.cell(3, 1).character, 0x08);
    EXPECT_EQ(console.cell(4, 1).character, 0x00);
}

TEST_F(TextConsoleTest, WrittenAsGlyphsLineEndsStayInTheirCells) {
    console.moveCursor(79, 2);
    console.writeGlyphs(std::string_view{"\r\n\x1b\x7f", 4});
    EXPECT_EQ(console.cell(79, 2).character, '\r');
    EXPECT_EQ(console.cell(80, 2).character, '\n');
    EXPECT_EQ(console.cell(1, 3).character, 0x1B) << "wraps as any text does";
    EXPECT_EQ(console.cell(2, 3).character, 0x7F);
    EXPECT_EQ(console.cursorColumn(), 3);
    EXPECT_EQ(console.cursorRow(), 3);
}

// Filling the last cell leaves the wrap pending. If it scrolled at once, the bottom right corner
// could not be used without losing the top row.
TEST_F(TextConsoleTest, LastCellDoesNotScrollUntilMoreIsWritten) {
    console.moveCursor(1, 1);
    console.write("top");
    console.moveCursor(80, 25);
    console.write("x");
    EXPECT_EQ(console.cell(80, 25).character, 'x');
    EXPECT_EQ(rowText(console, 1, 1, 3), "top");
    console.write("y"); // wraps below the last row: the screen scrolls
    EXPECT_EQ(console.cell(1, 25).character, 'y');
    EXPECT_EQ(console.cell(80, 24).character, 'x');
    EXPECT_EQ(rowText(console, 1, 1, 3), "   ");
}

TEST_F(TextConsoleTest, ColoursAndClear) {
    console.setTextColor(14);
    console.setBackground(4);
    // Background in the high four bits, text colour in the low four: 4 * 16 + 14 is 0x4E. The
    // background may use all four of its bits, as 11 does below.
    EXPECT_EQ(console.attribute(), 0x4E);
    console.setTextColor(0x1F); // only the colour number counts
    EXPECT_EQ(console.attribute(), 0x4F);
    console.setBackground(11);
    EXPECT_EQ(console.attribute(), 0xBF);
    console.moveCursor(7, 7);
    console.clearScreen();
    EXPECT_EQ(console.cursorColumn(), 1);
    EXPECT_EQ(console.cursorRow(), 1);
    for (const Cell& cell : console.cells())
        ASSERT_EQ(cell, (Cell{' ', 0xBF}));
}

TEST_F(TextConsoleTest, SavedRectanglePutsBackUnchanged) {
    // Each row gets its own letter, and the colour changes with it, so a row put back in the wrong
    // place shows.
    for (int row = 1; row <= 25; ++row) {
        console.setTextColor(static_cast<std::uint8_t>(row % 16));
        console.moveCursor(1, row);
        console.write(std::string(80, static_cast<char>('A' + row)));
    }
    const CellGrid before = console.cells();
    // 27 columns by 21 rows at two bytes a cell need 1134 bytes, the character first and then its
    // attribute.
    std::array<std::uint8_t, 4096> saved{};
    console.saveRect(3, 3, 29, 23, saved);
    EXPECT_EQ(saved[0], 'A' + 3);
    EXPECT_EQ(saved[1], 3);
    console.setTextColor(7);
    console.clearScreen();
    console.restoreRect(3, 3, 29, 23, saved);
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            const bool inside = column >= 3 && column <= 29 && row >= 3 && row <= 23;
            const Cell expected = inside ? before[(row - 1) * 80 + column - 1] : Cell{' ', 7};
            ASSERT_EQ(console.cell(column, row), expected) << column << "," << row;
        }
    // A buffer too small for the rectangle is neither overrun nor read beyond its end.
    console.moveCursor(1, 1);
    console.write("ABCDEFGH");
    // Ten bytes hold five cells, so ABCDE returns and the three letters after it stay blank.
    std::array<std::uint8_t, 10> small{};
    console.saveRect(1, 1, 80, 25, small);
    console.clearScreen();
    console.restoreRect(1, 1, 80, 25, small);
    EXPECT_EQ(rowText(console, 1, 1, 8), "ABCDE   ");
}

TEST_F(TextConsoleTest, KeyboardPeekAvailableAndRead) {
    EXPECT_EQ(console.peekKey(), 0);
    EXPECT_FALSE(console.keyAvailable());
    device.pushKeys({0x0000, keys::F1});
    // peekKey uses 0 for no key, so a waiting code 0 has to look different; readKey still returns
    // the real code.
    EXPECT_EQ(console.peekKey(), 0xFFFF) << "a waiting code 0";
    EXPECT_TRUE(console.keyAvailable());
    EXPECT_EQ(console.readKey(), 0x0000);
    EXPECT_EQ(console.peekKey(), keys::F1);
    // waitKey takes the key it waited for, unlike peekKey.
    console.waitKey();
    EXPECT_FALSE(console.keyAvailable());
    EXPECT_THROW(console.readKey(), ScriptExhausted);
}

TEST_F(TextConsoleTest, PauseShowsTheScreenFirstAndKeepsTypedKeys) {
    console.write("Z");
    device.pushKey(keys::Enter);
    console.pause(600);
    EXPECT_EQ(term.timer.sleeps, std::vector<std::uint16_t>{600});
    EXPECT_EQ(device.lastCells[0].character, 'Z');
    EXPECT_EQ(console.readKey(), keys::Enter);
}

TEST_F(TextConsoleTest, MouseStateAsLastReported) {
    // pushClick gives a press and its release. The press is kept until taken, so a program that
    // looks late still sees a quick click.
    device.pushClick(10, 3);
    EXPECT_EQ(console.mouse().buttons, 1);
    EXPECT_EQ(console.mouse().buttons, 1) << "released, but the press was not taken yet";
    EXPECT_EQ(console.takeMouseButtons(), 1);
    EXPECT_EQ(console.mouse().buttons, 0);
    EXPECT_EQ(console.mouse().column, 10);
    EXPECT_EQ(console.mouse().row, 3);
}

TEST_F(TextConsoleTest, APressThatEndsAWaitIsNoClickUntilReleased) {
    device.pushMouseAt(40, 10, 1); // the press that ends the wait, held on
    console.waitKeyOrClick();
    struct Step {
        const char* what;
        int buttons; // pushed before the look; -1: nothing new
        int taken;
    };
    // The press that ended the wait must not count a second time as a click. It stays ignored
    // through moves until a state with no buttons arrives; the press after that is taken as 1.
    const Step steps[] = {
        {"still held", -1, 0},
        {"moved while held", 1, 0},
        {"released", 0, 0},
        {"pressed anew", 1, 1},
    };
    for (const Step& step : steps) {
        if (step.buttons >= 0)
            device.pushMouseAt(66, 16, static_cast<std::uint16_t>(step.buttons));
        (void)console.mouse();
        EXPECT_EQ(console.takeMouseButtons(), step.taken) << step.what;
    }
    // Shows that the looks above consumed the pushed states, so a 0 was not just input left
    // unread.
    EXPECT_TRUE(device.scriptEmpty());

    device.pushKey(keys::Space);
    device.pushKey(keys::Enter);
    console.waitKeyOrClick();
    EXPECT_EQ(console.readKey(), keys::Enter) << "a key ends the wait and is dropped";
}

TEST_F(TextConsoleTest, ATimedWaitEndsWithAKeyOrAPressAndTakesItAsTheEndlessOneDoes) {
    struct Case {
        const char* what;
        std::vector<ScriptedConsoleDevice::Step> input;
        bool ended;
        int keysLeft;
    };
    const Case cases[] = {
        {"nothing", {}, false, 0},
        {"a key", {keys::Space}, true, 0},
        {"two keys: one is taken", {keys::Space, keys::Enter}, true, 1},
        {"the mouse moving", {MouseState{20, 5, 0}}, false, 0},
        {"a press", {MouseState{20, 5, 1}}, true, 0},
    };
    for (const Case& c : cases) {
        // Each row has its own device, timer and speaker, so a press still held in one cannot
        // affect the next.
        ScriptedConsoleDevice fresh;
        FakeTimer freshTimer;
        FakeSpeaker freshSpeaker;
        TextConsole timed(fresh, freshTimer, freshSpeaker);
        for (const auto& step : c.input) {
            if (const auto* key = std::get_if<std::uint16_t>(&step))
                fresh.pushKey(*key);
            else
                fresh.pushMouse(std::get<MouseState>(step));
        }
        EXPECT_EQ(timed.waitKeyOrClick(50), c.ended) << c.what;
        // Counting the leftovers shows that the wait took one key and no more.
        int left = 0;
        while (timed.keyAvailable()) {
            (void)timed.readKey();
            ++left;
        }
        EXPECT_EQ(left, c.keysLeft) << c.what;
        (void)timed.mouse();
        EXPECT_EQ(timed.takeMouseButtons(), 0) << c.what << ": the press that ended it is no click";
    }
}

TEST_F(TextConsoleTest, GraphicsModeStopsPresentsAndTextModeClearsOnlyAfterIt) {
    console.setTextColor(15);
    console.setBackground(1);
    console.write("keep");
    // Setting mode 3 while already in it keeps the cells but resets the attribute from 0x1F to
    // 0x07.
    console.setTextMode3();
    EXPECT_EQ(rowText(console, 1, 1, 4), "keep") << "already in mode 3: nothing cleared";
    EXPECT_EQ(console.attribute(), 0x07);

    console.present();
    const int presents = device.presents;
    console.enterGraphicsMode();
    EXPECT_FALSE(console.inTextMode());
    // Reading a key must not present the text screen either, so the count is compared after both
    // calls.
    device.pushKey(keys::Space);
    console.readKey();
    console.present();
    EXPECT_EQ(device.presents, presents) << "the picture is not drawn over";

    const int invalidations = device.invalidations;
    console.setTextMode3();
    EXPECT_TRUE(console.inTextMode());
    EXPECT_EQ(rowText(console, 1, 1, 4), "    ");
    EXPECT_EQ(console.cell(1, 1).attribute, 0x07);
    EXPECT_GT(device.invalidations, invalidations) << "the terminal is drawn afresh";
}

} // namespace
} // namespace pixva::test
