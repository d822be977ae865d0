// SPDX-License-Identifier: GPL-3.0-or-later
// build --deps: the rule names its files from the directory the tool was started in, where make
// runs, whatever form the -C folder and the resource name take.
#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/make_run.hpp"
#include "tests/support/resource_fixture.hpp"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;

// Runs the built command line tool with --deps and checks the dependency file it leaves, first as
// text and then by letting make read it. The first test compares the whole file for a table of
// start directories, -C folders and resource names. The second goes through makefileOfRule, which
// runs the build and adds a recipe, and then asks make three times whether the resource is out of
// date. The last takes folder names for which the tool has to refuse the rule while it still
// builds the resource.
struct DepsCase {
    const char* label;
    std::string startIn; // below the test's folder; "" for the folder itself
    std::vector<std::string> args;
    std::string target; // the resource as the rule names it
    std::string bitmap; // the one bitmap A.BMP as the rule names it
};

TEST(DependencyFile, NamesTheFilesAsSeenFromTheStartDirectory) {
    TempDir root;
    // Serves as both argument and expected target, so the two cannot differ in spelling. Its
    // folder "out" comes into being in the loop, before the tool runs.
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
        {"a resource beside -C",
         "",
         {"-C", "sprites", "build", "../GAME.RES"},
         "GAME.RES",
         "sprites/A.BMP"},
        {"a resource beside a linked -C keeps its way",
         "",
         {"-C", "linked", "build", "../GAME.RES"},
         "linked/../GAME.RES",
         "linked/A.BMP"},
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
        // All cases share one root, so this setup repeats for each of them; create_directories
        // accepts folders that are already there.
        for (const char* folder : {"sprites", "my sprites", "out/sub", "sprites/sub"})
            fs::create_directories(root.file(folder));
        for (const char* folder : {"sprites", "my sprites"})
            writeBitmap(root.file(std::string(folder) + "/A.BMP"), {});
        // symlink_status looks at the link itself, and creating a link that exists would throw, so
        // the first case makes it for all. The link text is relative to the root that holds it.
        // Since "linked" leads to out/sub, the system reads linked/../GAME.RES as out/GAME.RES;
        // shortening that to GAME.RES would name another file, which is why the table expects the
        // long form.
        if (!fs::exists(fs::symlink_status(root.file("linked"))))
            fs::create_directory_symlink("out/sub", root.file("linked"));
        writeBitmap(root.file("out/sub/A.BMP"), {});
        TempDir scratch;
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--deps", "GAME.d"});
        // An absolute start directory, so the paths built from it below do not depend on where the
        // test itself runs.
        const std::string start = c.startIn.empty() ? root.path() : root.file(c.startIn);
        const CliRun run = runProgram(PIXVA_BINARY_DIR "/pixva-cli", args, scratch.path(), start);
        ASSERT_EQ(run.status, 0) << run.err;

        // The file itself is named from there too, whatever -C says.
        const fs::path depsFile = fs::path(start) / "GAME.d";
        // The first argument is tested before args[1] is taken for a folder, as without -C it is
        // the resource. equivalent compares the directories and not their spelling: with "-C ."
        // both are the same one, and GAME.d belongs there. For an absolute -C the path operator /
        // drops the left side, so that case works too.
        if (c.args.front() == "-C" &&
            !fs::equivalent(fs::path(start), fs::path(start) / c.args[1])) {
            EXPECT_FALSE(fs::exists(fs::path(start) / c.args[1] / "GAME.d"));
        }
        // For "-C sprites" this is "sprites/GAME.RES: sprites/A.BMP", an empty line, then
        // "sprites/A.BMP:". The second rule has no prerequisites, which lets make carry on when
        // the bitmap has been deleted.
        EXPECT_EQ(readFileText(depsFile.string()),
                  c.target + ": " + c.bitmap + "\n\n" + c.bitmap + ":\n");
        // Several cases start in the same directory; a file left over could satisfy the next
        // comparison without having been written.
        fs::remove(depsFile);
    }
}

/// The dependency file of `-C folder build resource --deps GAME.d`, run from `root`, with a
/// recipe given to its first rule: a Makefile whose only names are those the tool wrote.
std::string makefileOfRule(const TempDir& root, const std::string& folder,
                           const std::string& resource) {
    TempDir scratch;
    const CliRun run = runProgram(PIXVA_BINARY_DIR "/pixva-cli",
                                  {"-C", folder, "build", resource, "--deps", "GAME.d"},
                                  scratch.path(), root.path());
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // returns a string.
    EXPECT_EQ(run.status, 0) << run.err;
    // The resource's rule is the one an empty line follows.
    std::string rule = readFileText(root.file("GAME.d"));
    // Finds the newline that ends the first rule. Inserting one position later puts the recipe
    // directly below the rule and before the empty line, and the leading tab is what marks it as a
    // recipe to make.
    const std::size_t ruleEnd = rule.find("\n\n");
    EXPECT_NE(ruleEnd, std::string::npos) << rule;
    return rule.insert(ruleEnd + 1, "\t@echo rebuilt\n");
}

TEST(DependencyFile, MakeReadsNamesThatAreSpecialToIt) {
    if (!onPath("make"))
        GTEST_SKIP() << "make is not installed";
    struct Case {
        const char* folder;
        const char* resource;
    };
    // The backslashes are doubled for C++: "A\\%B#.RES" is the name A\%B#.RES, and "GAME\\" ends
    // in a single backslash.
    const Case cases[] = {
        {"plain", "GAME.RES"},       {"100%", "GAME.RES"},         {"cash$flow", "GAME.RES"},
        {"no#1", "GAME.RES"},        {"my sprites", "GAME.RES"},   {"a:b", "GAME.RES"},
        {"back\\slash", "GAME.RES"}, {"back\\ blank", "GAME.RES"}, {"st*r?[1]", "GAME.RES"},
        {"pi|pe", "GAME.RES"},       {"art", "50%.RES"},           {"art", "A\\%B#.RES"},
        {"art", "GAME\\"},           {"key=value", "A=B.RES"},     {"(x),'y'&\"z\"", "GAME.RES"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " " + c.resource);
        TempDir root;
        const fs::path folder = root.file(c.folder);
        fs::create_directories(folder);
        // Two bitmaps, as each has its own part below: B.BMP becomes newer than the resource,
        // A.BMP is deleted.
        writeBitmap((folder / "A.BMP").string(), {});
        writeBitmap((folder / "B.BMP").string(), {});
        writeTextFile(root.file("Makefile"), makefileOfRule(root, c.folder, c.resource));

        // A target with a '%' is never make's default goal: the resource is named.
        const std::string goal = std::string(c.folder) + "/" + c.resource;
        // The build has just written the resource after its bitmaps, so nothing is due. This alone
        // does not prove that the target was read correctly, since make is also content with an
        // existing file that has no rule; the next run settles that.
        const CliRun fresh = runMake(root.path(), {goal});
        EXPECT_EQ(fresh.status, 0) << fresh.err;
        EXPECT_EQ(fresh.out.find("rebuilt"), std::string::npos) << fresh.out;

        // Everything in the folder, the resource included, goes back an hour before B.BMP is set
        // to the present. The gap makes the order certain even where file times are coarse.
        // "rebuilt" then appears only if make matched both the target and B.BMP to the real files.
        const auto now = fs::file_time_type::clock::now();
        for (const auto& entry : fs::directory_iterator(folder))
            fs::last_write_time(entry.path(), now - std::chrono::hours(1));
        fs::last_write_time(folder / "B.BMP", now);
        const CliRun changed = runMake(root.path(), {goal});
        EXPECT_EQ(changed.status, 0) << changed.err;
        EXPECT_NE(changed.out.find("rebuilt"), std::string::npos) << changed.out << changed.err;

        // The recipe just prints, so B.BMP is still newer than the resource here. What this run
        // adds is the status: without the empty rule for A.BMP, make would stop because it knows
        // no way to make the missing prerequisite.
        fs::remove(folder / "A.BMP");
        const CliRun removed = runMake(root.path(), {goal});
        EXPECT_EQ(removed.status, 0) << removed.err;
        EXPECT_NE(removed.out.find("rebuilt"), std::string::npos) << removed.out;
    }
}

TEST(DependencyFile, ANameMakeCannotReadWritesNoRuleAndFails) {
    // The folder is part of both names as seen from the root, so its characters end up in the
    // rule. A tilde matters at the start of a name, where make expands it to a home directory.
    for (const char* folder : {"semi;colon", "tab\there", "line\nend", "~", "~home"}) {
        SCOPED_TRACE(folder);
        TempDir root;
        fs::create_directories(root.file(folder));
        writeBitmap(root.file(std::string(folder) + "/A.BMP"), {});
        TempDir scratch;
        const CliRun run = runProgram(PIXVA_BINARY_DIR "/pixva-cli",
                                      {"-C", folder, "build", "GAME.RES", "--deps", "GAME.d"},
                                      scratch.path(), root.path());
        // The run counts as failed although the resource is built, so a calling script notices the
        // missing dependency file.
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("cannot be named in a Makefile rule; GAME.d not written"),
                  std::string::npos)
            << run.err;
        // GAME.d must be absent from the start directory, where it would belong, and from the -C
        // folder as well.
        EXPECT_FALSE(fs::exists(root.file("GAME.d")));
        EXPECT_FALSE(fs::exists(root.file(std::string(folder) + "/GAME.d")));
        EXPECT_TRUE(fs::exists(root.file(std::string(folder) + "/GAME.RES")));
    }
}

} // namespace
} // namespace pixva::test
