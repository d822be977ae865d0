// SPDX-License-Identifier: GPL-3.0-or-later
// The pseudo-terminal driver itself: what it reads back must be what a program drew, or every
// end-to-end assertion built on it means nothing.
#include "tests/support/pty_terminal.hpp"

#include <gtest/gtest.h>

namespace pixva::test {
namespace {

PtyTerminal shell(const std::string& script) {
    return PtyTerminal("/bin/sh", {"-c", script}, std::filesystem::temp_directory_path());
}

TEST(PtyTerminalTest, ReadsTextAndExitStatus) {
    PtyTerminal term = shell("printf '\\033[3;5Hgr\\303\\274n \\342\\226\\272'; exit 3");
    EXPECT_EQ(term.waitForExit(), 3);
    EXPECT_EQ(term.text(5, 3, 6), "grün ►");
    EXPECT_EQ(term.rowText(3).size(), 80u + 1u + 2u); // two multi-byte characters
    EXPECT_EQ(term.cellText(1, 1), " ");
}

TEST(PtyTerminalTest, MapsColoursToPcNumbers) {
    struct Case {
        const char* sgr;
        CellColours expected;
    };
    const Case cases[] = {
        {"34;41", {1, 4}},                      // ANSI blue on red
        {"38;5;3;48;5;6", {6, 3}},              // indexed yellow (PC brown) on cyan
        {"38;5;12;48;5;7", {9, 7}},             // bright blue on light grey
        {"38;2;170;85;0;48;2;0;0;170", {6, 1}}, // RGB brown on RGB blue
        {"38;2;255;255;85", {14, 0}},           // RGB yellow on the default background
        {"1;31", {12, 0}},                      // bold red as light red
        {"7;32;40", {0, 2}},                    // reverse video
        {"0", {7, 0}},                          // defaults
    };
    std::string script;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        script += "printf '\\033[" + std::to_string(i + 1) + ";1H\\033[0;" + cases[i].sgr +
                  "mX\\033[0m'; ";
    PtyTerminal term = shell(script);
    ASSERT_EQ(term.waitForExit(), 0);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(term.colours(1, static_cast<int>(i) + 1), cases[i].expected) << cases[i].sgr;
}

TEST(PtyTerminalTest, DeliversKeysAndMouseReportsToTheProgram) {
    // The program echoes the bytes it reads in hex, so the exact sequences can be checked.
    PtyTerminal term = shell(
        "stty raw -echo; printf ready; dd bs=1 count=16 2>/dev/null | od -An -tx1 | tr -d ' \\n'");
    ASSERT_TRUE(term.waitForText(1, "ready"));
    term.sendKey(Key::F5);
    term.click(80, 25, MouseButton::Right);
    ASSERT_TRUE(term.waitForExit().has_value());
    EXPECT_NE(term.output().find("1b5b31357e" // ESC [ 1 5 ~
                                 "1b5b3c323b38303b32354d"),
              std::string::npos)
        << term.output();
}

TEST(PtyTerminalTest, WaitForGivesUpAtItsTimeout) {
    PtyTerminal term = shell("sleep 5");
    const auto start = PtyTerminal::Clock::now();
    EXPECT_FALSE(term.waitForText(1, "never", std::chrono::milliseconds(200)));
    EXPECT_LT(PtyTerminal::Clock::now() - start, std::chrono::seconds(2));
}

} // namespace
} // namespace pixva::test
