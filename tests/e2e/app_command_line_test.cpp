// SPDX-License-Identifier: GPL-3.0-or-later
// Options typed in a terminal: answered in plain lines, the terminal never taken over.
#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/pty_terminal.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace pixva::test {
namespace {

// Runs the program once per option, each time in a fresh folder and its own pseudo-terminal, then
// checks how it ended and what it printed. Exit status, text, absence of escape bytes, mouse mode
// and log file together show that it answered without setting up a screen.
TEST(AppCommandLine, OptionsInATerminalPrintPlainLinesAndLeaveTheTerminalAsItWas) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string text;
    };
    const Case cases[] = {
        {{"--help"}, 0, "usage: pixva "},
        {{"--version"}, 0, "pixva 2."},
        {{"--no-such-option"}, 2, "unknown option --no-such-option"},
    };
    for (const Case& c : cases) {
        TempDir work;
        // Seeded first, so that a run which empties, replaces or appends to the log fails the last
        // check.
        writeTextFile(work.file("pixva.log"), "kept\n");
        PtyTerminal term(PtyTerminal::pixvaPath(), c.args, work.path());
        EXPECT_EQ(term.waitForExit(), c.status) << c.args.front();
        // Output can still be waiting when the exit is seen; it is read here, before the searches.
        term.pump(std::chrono::milliseconds(50));
        EXPECT_NE(term.output().find(c.text), std::string::npos) << term.output();
        EXPECT_EQ(term.output().find('\x1b'), std::string::npos)
            << c.args.front() << ": no escape sequence, so no screen set-up: " << term.output();
        EXPECT_EQ(term.mouseMode(), 0);
        EXPECT_EQ(readFileText(work.file("pixva.log")), "kept\n");
    }
}

} // namespace
} // namespace pixva::test
