// SPDX-License-Identifier: GPL-3.0-or-later
// The two binaries started the way a user or a script may start them: the interactive one
// without a terminal, the batch one with a name typed in other letters.
#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/pty_terminal.hpp"
#include "tests/support/resource_fixture.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;

class CliUserPaths : public CliTest {};

TEST_F(CliUserPaths, InteractiveProgramWithoutATerminalRefusesInOneLineAndTouchesNothing) {
    // Known text in the log lets the last check notice a start that empties, replaces or appends
    // to it.
    writeTextFile(work.file("pixva.log"), "from the last build\n");
    numberedImages(1).write(work.file("GAME.RES"));
    const CliRun run =
        runProgram(PtyTerminal::pixvaPath(), {"GAME.RES"}, scratch.path(), work.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "") << "no screen drawn into the file";
    // Must stop the test here: on an empty string size() - 1 wraps round to npos, which is also
    // what find returns, so the next check would pass.
    ASSERT_FALSE(run.err.empty());
    // The first newline is also the last character, so there is exactly one line and it is ended.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_NE(run.err.find("terminal"), std::string::npos) << run.err;
    EXPECT_EQ(readFileText(work.file("pixva.log")), "from the last build\n")
        << "a refused start keeps the log";
}

TEST_F(CliUserPaths, ListFindsTheResourceTypedInSmallLettersAndShowsItsSize) {
    numberedImages(2).write(work.file("OUT.RES"));
    // Taken from the file just written, so the expected text follows the fixture's real size.
    const auto size = std::to_string(fs::file_size(work.file("OUT.RES")));
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    // The file on disk is OUT.RES, yet the plain listing must show the name as it was typed.
    const Case cases[] = {
        {{"list", "out.res"}, "out.res: 2 images, " + size + " bytes, HiRes off\n"},
        {{"list", "out.res", "--json"}, "\"count\": 2, \"size\": " + size + ","},
    };
    for (const Case& c : cases) {
        const CliRun run = cli(c.args);
        // The last argument tells the cases apart: "out.res" for the plain listing, "--json" for
        // the other.
        EXPECT_EQ(run.status, 0) << c.args.back() << ": " << run.err;
        EXPECT_NE(run.out.find(c.expected), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("IMG1"), std::string::npos) << run.out;
    }
}

} // namespace
} // namespace pixva::test
