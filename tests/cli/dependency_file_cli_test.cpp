// SPDX-License-Identifier: GPL-3.0-or-later
// build --deps: the rule names its files from the directory the tool was started in, where make
// runs, whatever form the -C folder and the resource name take.
#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/resource_fixture.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;

struct DepsCase {
    const char* label;
    std::string startIn; // below the test's folder; "" for the folder itself
    std::vector<std::string> args;
    std::string target; // the resource as the rule names it
    std::string bitmap; // the one bitmap A.BMP as the rule names it
};

TEST(DependencyFile, NamesTheFilesAsSeenFromTheStartDirectory) {
    TempDir root;
    const std::string absoluteTarget = root.file("out/ABS.RES");
    const DepsCase cases[] = {
        {"no -C", "sprites", {"build", "GAME.RES"}, "GAME.RES", "A.BMP"},
        {"-C .", "sprites", {"-C", ".", "build", "GAME.RES"}, "GAME.RES", "A.BMP"},
        {"-C into a folder",
         "",
         {"-C", "sprites", "build", "GAME.RES"},
         "sprites/GAME.RES",
         "sprites/A.BMP"},
        {"a trailing slash is not doubled",
         "",
         {"-C", "sprites//", "build", "GAME.RES"},
         "sprites/GAME.RES",
         "sprites/A.BMP"},
        {"-C up and down",
         "out",
         {"-C", "../sprites", "build", "GAME.RES"},
         "../sprites/GAME.RES",
         "../sprites/A.BMP"},
        {"a blank escaped in the folder's name",
         "",
         {"-C", "my sprites", "build", "GAME.RES"},
         "my\\ sprites/GAME.RES",
         "my\\ sprites/A.BMP"},
        {"a resource in a subfolder of -C",
         "",
         {"-C", "sprites", "build", "sub/GAME.RES"},
         "sprites/sub/GAME.RES",
         "sprites/A.BMP"},
        {"an absolute resource keeps its path",
         "",
         {"-C", "sprites", "build", absoluteTarget},
         absoluteTarget,
         "sprites/A.BMP"},
        {"an absolute -C",
         "out",
         {"-C", root.file("sprites"), "build", "GAME.RES"},
         root.file("sprites/GAME.RES"),
         root.file("sprites/A.BMP")},
    };
    for (const DepsCase& c : cases) {
        SCOPED_TRACE(c.label);
        for (const char* folder : {"sprites", "my sprites", "out", "sprites/sub"})
            fs::create_directories(root.file(folder));
        for (const char* folder : {"sprites", "my sprites"})
            writeBitmap(root.file(std::string(folder) + "/A.BMP"), {});
        TempDir scratch;
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--deps", "GAME.d"});
        const std::string start = c.startIn.empty() ? root.path() : root.file(c.startIn);
        const CliRun run = runProgram(PIXVA_BINARY_DIR "/pixva-cli", args, scratch.path(), start);
        ASSERT_EQ(run.status, 0) << run.err;

        // The file itself is written where every other file of the command goes: in -C.
        const std::string folder = c.args.front() == "-C" ? c.args[1] : ".";
        const fs::path depsFile = fs::path(start) / folder / "GAME.d";
        EXPECT_EQ(readFileText(depsFile.string()),
                  c.target + ": " + c.bitmap + "\n\n" + c.bitmap + ":\n");
        fs::remove(depsFile);
    }
}

} // namespace
} // namespace pixva::test
