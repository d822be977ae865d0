// SPDX-License-Identifier: GPL-3.0-or-later
// The main loop over the scripted console: what a pass reads, when it ends, when it waits.
#include "app/command_code.hpp"
#include "tests/app/app_harness.hpp"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace pixva::test {
namespace {

// Feeds keys and mouse events to the main loop and checks which of them become commands, when the
// loop ends and when it waits instead of polling. Each scripted run needs Alt+X or a click on the
// exit label as its way out. Commands are counted by their pauses, 200 ms for a toggle and 800 ms
// for the header, which is why earlier pauses are cleared first. The repeat timing of a held
// button is tested apart from the console, with times passed in as plain numbers.
std::size_t pausesOf(const AppHarness& h, std::uint16_t milliseconds) {
    const auto p = h.timer.pauses();
    return static_cast<std::size_t>(std::count(p.begin(), p.end(), milliseconds));
}

class MainLoopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        h.startUp();
        h.load(numberedImages(30));
        h.run(CmdNone);
        h.timer.shots.clear();
    }
    AppHarness h;
};

TEST_F(MainLoopTest, KeysRunInOrderAndAltXEndsTheLoop) {
    h.device.gated = true;
    // Two Downs move the focus from 0 to 2; Space marks row 2 and steps on, which leaves the focus
    // at 3.
    h.device.pushKeys({keys::Down, keys::Down, keys::Space, keys::AltX, keys::Down});
    h.loop.run();
    EXPECT_EQ(h.state.focusIndex, 3);
    EXPECT_EQ(h.state.marks[2], 1);
    EXPECT_EQ(h.state.command, 0);
    EXPECT_EQ(h.console.readKey(), keys::Down) << "keys after Alt+X stay unread";
}

TEST_F(MainLoopTest, UnknownKeysAreReadAndDropped) {
    h.device.gated = true;
    h.device.pushKeys({keys::Escape, keys::Tab, keys::characterKey('b'), keys::characterKey('5'),
                       keys::Right, keys::characterKey('x'), keys::AltX});
    const AppState before = h.state;
    h.loop.run();
    EXPECT_EQ(h.state.focusIndex, before.focusIndex);
    EXPECT_EQ(h.state.topIndex, before.topIndex);
    EXPECT_TRUE(h.state.marks == before.marks);
    // Relies on the clearing in SetUp: a recorded pause would show that one of the keys had
    // started something.
    EXPECT_TRUE(h.timer.shots.empty()) << "no command ran";
    EXPECT_FALSE(h.console.keyAvailable());
}

TEST_F(MainLoopTest, ExitClickEndsThePassBeforeAKeyOfTheSamePassRuns) {
    h.device.pushMouseAt(5, 25, 1);
    h.device.pushKey(keys::F2);
    // If F2 ran, this would answer its question and X.RES would be built, so the missing file
    // proves the key was not acted on.
    h.device.pushText("X.RES\r");
    h.loop.run();
    EXPECT_FALSE(std::filesystem::exists(h.dir.file("X.RES")));
    EXPECT_TRUE(h.timer.shots.empty());
    EXPECT_EQ(h.state.resourceName, "TEST.RES");
}

TEST_F(MainLoopTest, AltXWithTheButtonHeldOnTheHeaderLabelWritesTheHeaderFirst) {
    h.device.pushMouseAt(70, 11, 1);
    h.device.pushKey(keys::AltX);
    h.loop.run();
    // Alt+X ends the loop only after the command of its own pass, so the click on row 11 still
    // writes the header.
    EXPECT_TRUE(std::filesystem::exists(h.dir.file("pixva.h")));
    EXPECT_EQ(pausesOf(h, 800), 1u);
}

TEST_F(MainLoopTest, ButtonHeldShorterThanTheRepeatDelayTogglesOnce) {
    h.device.gated = true;
    h.device.spinLimit = 40;
    h.device.pushMouseAt(66, 16, 1);
    h.device.pushMouseAt(66, 16, 0);
    h.device.pushKey(keys::AltX);
    h.loop.run();
    // Press and release come within the repeat delay, so the option flips once; a repeat would
    // have turned it back to 0.
    EXPECT_EQ(pausesOf(h, 200), 1u);
    EXPECT_EQ(h.state.options.hiRes, 1);
    EXPECT_EQ(h.device.spinsReleased, 0) << "the held button made the loop spin";
}

TEST_F(MainLoopTest, ClicksTakenInOnePassRunOneCommandEach) {
    // One pass takes both clicks in; the second waits for a pass of its own.
    struct Case {
        const char* what;
        int secondRow;
        int hiRes, sortByName;
    };
    // HiRes starts at 0 and sorting at 1. Clicking both boxes gives 1 and 0; clicking HiRes twice
    // brings it back to 0 and leaves sorting at 1.
    const Case cases[] = {
        {"two boxes", 17, 1, 0},
        {"one box twice", 16, 0, 1},
    };
    for (const Case& c : cases) {
        AppHarness fresh;
        fresh.startUp();
        fresh.load(numberedImages(30));
        fresh.run(CmdNone);
        fresh.timer.shots.clear();
        fresh.device.pushMouseAt(66, 16, 1);
        fresh.device.pushMouseAt(66, 16, 0);
        fresh.device.pushMouseAt(66, c.secondRow, 1);
        fresh.device.pushMouseAt(66, c.secondRow, 0);
        fresh.device.pushKey(keys::AltX);
        fresh.loop.run();
        // The count is needed for the double click, where the final options equal the starting
        // ones and would look the same if both clicks were lost.
        EXPECT_EQ(pausesOf(fresh, 200), 2u) << c.what;
        EXPECT_EQ(fresh.state.options.hiRes, c.hiRes) << c.what;
        EXPECT_EQ(fresh.state.options.sortByName, c.sortByName) << c.what;
    }
}

TEST(ClickRepeatTest, RepeatsAfterTheDelayThenAtTheInterval) {
    struct Pass {
        std::uint64_t atMs;
        bool pressed;
        bool held;
        bool fires;
        int waitMs; // before the next pass
    };
    // The press at 1000 fires and sets the next time to 1500, after a delay of 500. From then on
    // the step is 200, so 1700 follows, and at 1650 the wait is 50. A release gives -1, no time
    // limit, and the next press begins again with the long delay.
    const Pass passes[] = {
        {0, false, false, false, -1},
        {1000, true, true, true, 500},
        {1200, false, true, false, 300},
        {1499, false, true, false, 1},
        {1500, false, true, true, 200},
        {1650, false, true, false, 50},
        {1700, false, true, true, 200},
        {1750, false, false, false, -1},
        {1800, true, true, true, 500},
        {1900, true, true, true, 500}, // a second press starts over, however soon
        {2000, false, false, false, -1},
        {2100, false, true, true, 500}, // held, press unseen
    };
    // One object goes through the whole table, so each row depends on those before it.
    ClickRepeat repeat;
    for (const Pass& p : passes) {
        // due comes before waitMs in each pass because it may move the next firing time from which
        // the wait is worked out.
        EXPECT_EQ(repeat.due(p.pressed, p.held, p.atMs), p.fires) << p.atMs;
        EXPECT_EQ(repeat.waitMs(p.atMs), p.waitMs) << p.atMs;
    }
}

TEST_F(MainLoopTest, IdleLoopWaitsForInputInsteadOfSpinning) {
    h.device.gated = true;
    h.device.pushKey(keys::characterKey('a')); // a key without a command
    h.device.pushMouseAt(50, 12, 1);           // a click outside every region
    h.device.pushMouseAt(50, 12, 0);
    h.device.pushKey(keys::AltX);
    h.loop.run();
    EXPECT_EQ(h.device.spinsReleased, 0) << "the loop polled on without new input";
    // Four inputs are queued, and the loop must have blocked at least once for each of them.
    EXPECT_GE(h.device.blockingPolls, 4);
}

TEST_F(MainLoopTest, APressArrivingRightAfterAnIdlePassIsNotSwallowedByTheWait) {
    // An idle pass makes five polls; the press comes with the sixth, whatever kind it is. Taken
    // in between two passes, it must not leave the loop blocked until the release comes.
    h.device.gated = true;
    // Five polls of an idle pass plus one; a change in how often a pass polls must be followed
    // here, or the press no longer lands between two passes.
    h.device.spinLimit = 6;
    h.device.pushMouseAt(66, 16, 1);
    h.device.pushMouseAt(66, 16, 0);
    h.device.pushKey(keys::AltX);
    h.loop.run();
    EXPECT_GE(pausesOf(h, 200), 1u) << "the click on the HiRes box was lost";
}

TEST_F(MainLoopTest, ClicksOnListAndLabelsRaiseTheirCommands) {
    h.device.gated = true;
    // Row 5 is index 5 - 3 = 2, and column 30 is the last one belonging to the list.
    h.device.pushMouseAt(30, 5, 1); // list row 3, column 30: image 2
    h.device.pushMouseAt(30, 5, 0);
    h.device.pushMouseAt(66, 15, 2); // right button on the Log box: nothing
    h.device.pushMouseAt(66, 15, 0);
    h.device.pushMouseAt(31, 5, 1); // the frame beside the list: nothing
    h.device.pushMouseAt(31, 5, 0);
    h.device.pushKey(keys::AltX);
    h.loop.run();
    EXPECT_EQ(h.state.focusIndex, 2);
    ASSERT_EQ(h.display.calls.size(), 1u) << "a click shows the picture once";
    EXPECT_EQ(h.display.calls[0].offset, h.state.archive.rows[2].offset);
    // Logging starts switched on, so 1 shows that the right button did not toggle it.
    EXPECT_EQ(h.state.options.logFile, 1);
}

} // namespace
} // namespace pixva::test
