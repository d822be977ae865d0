// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pc_keys.hpp"
#include "tests/ui/screen_fixture.hpp"

namespace pixva::test {
namespace {

using ErrorReporterTest = ScreenTest;

// Runs fatalError from a coloured screen with the cursor at (5,3) and checks text, colours, sound,
// the pause and the exit. Kinds 2 and 9 have no text of their own: their expected line is empty,
// yet the key prompt still has to appear on row 4.
TEST_F(ErrorReporterTest, FatalErrorReportsBeepsWaitsAndEndsWithFailure) {
    struct FatalCase {
        std::uint16_t kind;
        const char* name;
        const char* firstLine; // from the cursor, in light red
    };
    const FatalCase cases[] = {
        {0, "A.RES", "Datei <A.RES> konnte nicht geladen werden!  ErrorCode=1"},
        {1, "List-Puffer", "Nicht genügend Speicher für <List-Puffer> vorhanden!  ErrorCode=2"},
        {3, "105", "VESA-Modus Nr.<105> wird nicht unterstützt!  ErrorCode=3"},
        {2, "x", ""},
        {9, "x", ""},
    };
    for (const auto& c : cases) {
        console.setTextColor(14);
        console.setBackground(1);
        console.clearScreen();
        console.moveCursor(5, 3); // wherever a command-line program's output stood
        // The fakes keep adding to their lists, and the checks below compare whole lists, so each
        // case starts with empty ones.
        term.speaker.calls.clear();
        term.timer.sleeps.clear();
        // The key must be queued before the call, because fatalError waits for it and only then
        // ends.
        term.device.pushKey(keys::Enter);
        // Stays -1 if fatalError returns without throwing ProgramEnded, which the second check
        // below catches.
        int status = -1;
        try {
            errors.fatalError(c.kind, c.name);
        } catch (const ProgramEnded& ended) {
            status = ended.status;
        }
        EXPECT_NE(status, 0) << "kind " << c.kind;
        EXPECT_NE(status, -1) << "kind " << c.kind;
        // Length counts code page 437 bytes, one a cell; in UTF-8 the "ü" of "genügend" would
        // count twice.
        const std::string line = utf8ToCp437(c.firstLine);
        const int length = static_cast<int>(line.size());
        EXPECT_EQ(text(5, 3, length), c.firstLine) << "kind " << c.kind;
        EXPECT_TRUE(spanHas(5, 3, length, attr(12, 0))) << "kind " << c.kind;
        // Line feed and carriage return: column 1 of the next row, in light grey.
        EXPECT_EQ(text(1, 4, 18), "Beliebige Taste...") << "kind " << c.kind;
        EXPECT_TRUE(spanHas(1, 4, 18, attr(7, 0))) << "kind " << c.kind;
        EXPECT_EQ(console.cursorColumn(), 1);
        EXPECT_EQ(console.cursorRow(), 5);
        EXPECT_EQ(term.speaker.calls, (std::vector<FakeSpeaker::Call>{{true, 300}, {false, 0}}));
        EXPECT_EQ(term.timer.sleeps, std::vector<std::uint16_t>{300});
        EXPECT_TRUE(term.device.scriptEmpty()) << "the key was waited for";
    }
}

TEST_F(ErrorReporterTest, BeepIsToneForTheDuration) {
    // A duration of 0 still switches the tone on and off and still sleeps once, for 0.
    for (std::uint16_t duration : {std::uint16_t{300}, std::uint16_t{0}}) {
        term.speaker.calls.clear();
        term.timer.sleeps.clear();
        errors.beep(100, duration);
        EXPECT_EQ(term.speaker.calls, (std::vector<FakeSpeaker::Call>{{true, 100}, {false, 0}}));
        EXPECT_EQ(term.timer.sleeps, std::vector<std::uint16_t>{duration});
    }
}

TEST_F(ErrorReporterTest, ScreenIsShownBeforeThePause) {
    console.moveCursor(1, 1);
    console.write("X");
    screen.beep(100, 300);
    // Index 0 is column 1, row 1: the beep itself must have sent the "X" to the device.
    EXPECT_EQ(term.device.lastCells[0].character, 'X');
}

} // namespace
} // namespace pixva::test
