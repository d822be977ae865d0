// SPDX-License-Identifier: GPL-3.0-or-later
// The options both programs answer before they touch a terminal or a file, started the way a
// script starts them: without a terminal.
#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/pty_terminal.hpp"
#include "tests/support/resource_fixture.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;

std::string cliPath() {
    return PIXVA_BINARY_DIR "/pixva-cli";
}

// Compares as a set because directory_iterator gives entries in no fixed order. It sees names of
// the top level only, so a changed content needs a check of its own.
std::set<std::string> namesIn(const std::string& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

// One start and what it must give: the status is compared exactly, stdout by its beginning and
// stderr by a part of it.
struct OptionCase {
    std::string program;
    std::vector<std::string> args;
    int status;
    std::string outStart; // stdout begins with this ("" = stdout stays empty)
    std::string errPart;  // stderr holds this ("" = stderr stays empty)
};

class CommandLineOptions : public CliTest {};

TEST_F(CommandLineOptions, AnswerOrRefuseWithoutATerminalAndLeaveTheDirectoryAlone) {
    const std::string pixva = PtyTerminal::pixvaPath(), cli = cliPath();
    // Help and version exit with 0 and write to stdout only; an unknown option exits with 2 and
    // writes to stderr only. Options count before and after other arguments, and "--helpme" makes
    // sure that a mere beginning like "--help" is not enough. The version is matched up to "2." so
    // that later digits may change.
    const OptionCase cases[] = {
        {pixva, {"--help"}, 0, "usage: pixva ", ""},
        {pixva, {"-h"}, 0, "usage: pixva ", ""},
        {pixva, {"--version"}, 0, "pixva 2.", ""},
        {pixva, {"GAME.RES", "--help"}, 0, "usage: pixva ", ""},
        {pixva, {"-x"}, 2, "", "pixva: unknown option -x\nusage: pixva "},
        {pixva, {"--helpme"}, 2, "", "unknown option --helpme"},
        {pixva, {"GAME.RES", "--bogus"}, 2, "", "unknown option --bogus"},
        {cli, {"--help"}, 0, "usage: pixva-cli ", ""},
        {cli, {"--version"}, 0, "pixva-cli 2.", ""},
        {cli, {"-x"}, 2, "", "pixva-cli: unknown option -x\nusage: pixva-cli "},
        {cli, {"--bogus", "build", "GAME.RES"}, 2, "", "unknown option --bogus"},
        {cli, {"build", "GAME.RES", "--bogus"}, 2, "", "unknown option --bogus"},
    };
    writeTextFile(work.file("pixva.log"), "from the last build\n");
    writeTextFile(work.file("GAME.RES"), "not a resource\n");
    // Taken after both files are written, so they belong to the expected state and any further
    // name is one the program left behind.
    const auto before = namesIn(work.path());
    for (const OptionCase& c : cases) {
        const std::string label = fs::path(c.program).filename().string() + " " + c.args.front();
        const CliRun run = runProgram(c.program, c.args, scratch.path(), work.path());
        EXPECT_EQ(run.status, c.status) << label << ": " << run.err;
        // An empty expectation needs its own branch, since an empty text is found in any output
        // and would check nothing. With 0 as its second argument rfind tries position 0 only,
        // which makes it a "starts with" test.
        if (c.outStart.empty())
            EXPECT_EQ(run.out, "") << label;
        else
            EXPECT_EQ(run.out.rfind(c.outStart, 0), 0u) << label << ": " << run.out;
        if (c.errPart.empty())
            EXPECT_EQ(run.err, "") << label;
        else
            EXPECT_NE(run.err.find(c.errPart), std::string::npos) << label << ": " << run.err;
        // Holds for the refusals too: a wrong option is reported before the lack of a terminal is.
        EXPECT_EQ(run.err.find("terminal"), std::string::npos) << label << ": " << run.err;
        EXPECT_EQ(namesIn(work.path()), before) << label;
        // The set of names cannot show a rewritten file, so both contents are compared as well.
        EXPECT_EQ(readFileText(work.file("pixva.log")), "from the last build\n") << label;
        EXPECT_EQ(readFileText(work.file("GAME.RES")), "not a resource\n") << label;
    }
}

TEST_F(CommandLineOptions, EveryCommandTakesDashHAsItsHelp) {
    const CliRun help = runCli({"--help"}, scratch.path());
    ASSERT_EQ(help.status, 0);
    // 11 is the length of "\ncommands:\n", so reading starts at the first line below the heading.
    std::istringstream lines(help.out.substr(help.out.find("\ncommands:\n") + 11));
    std::vector<std::string> commands;
    // The first blank line ends the list. In "  build X" the space after the name is at 7, so 7 -
    // 2 = 5 characters from position 2 give "build".
    for (std::string line; std::getline(lines, line) && !line.empty();)
        if (line.size() > 2 && line.starts_with("  ") && line[2] != ' ') // not a continuation
            commands.push_back(line.substr(2, line.find(' ', 2) - 2));
    // With an empty list the loop below would pass without having checked a command.
    ASSERT_GE(commands.size(), 2u) << help.out;
    for (const std::string& command : commands) {
        const CliRun longForm = cli({command, "--help"});
        EXPECT_EQ(longForm.status, 0) << command << ": " << longForm.err;
        // The space after the name keeps one command from passing with the help of a longer one,
        // such as "palette" with that of "palette-import".
        EXPECT_EQ(longForm.out.rfind("usage: pixva-cli [-C DIR] " + command + " ", 0), 0u)
            << longForm.out;
        // Also after arguments, and before a missing resource is looked for.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{command, "-h"}, {command, "NONE.RES", "-h"}}) {
            const CliRun shortForm = cli(args);
            EXPECT_EQ(shortForm.status, 0) << command << ": " << shortForm.err;
            EXPECT_EQ(shortForm.out, longForm.out) << command;
            EXPECT_EQ(shortForm.err, "") << command;
        }
    }
    const CliRun named = cli({"export", "GAME.RES", "--", "-h"});
    EXPECT_EQ(named.err.find("usage"), std::string::npos) << "after -- it is a name: " << named.err;
}

TEST_F(CommandLineOptions, EndOfOptionsLetsANameStartWithADash) {
    // Without a terminal the program refuses to run instead of calling the name an option.
    const CliRun run =
        runProgram(PtyTerminal::pixvaPath(), {"--", "-GAME.RES"}, scratch.path(), work.path());
    // Status 1 is the refusal for want of a terminal, while an unknown option gives 2, so the name
    // got past the option check.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err.find("unknown option"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("terminal"), std::string::npos) << run.err;
}

TEST_F(CommandLineOptions, HelpAndVersionAgreeOnTheVersion) {
    const CliRun pixva = runProgram(PtyTerminal::pixvaPath(), {"--version"}, scratch.path());
    const CliRun cli = runProgram(cliPath(), {"--version"}, scratch.path());
    ASSERT_EQ(pixva.status, 0);
    ASSERT_EQ(cli.status, 0);
    // The program names differ, so the comparison starts at the first space: "pixva 2.x" and
    // "pixva-cli 2.x" both leave " 2.x" and whatever follows.
    EXPECT_EQ(pixva.out.substr(pixva.out.find(' ')), cli.out.substr(cli.out.find(' ')));
}

} // namespace
} // namespace pixva::test
