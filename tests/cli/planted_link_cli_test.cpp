// SPDX-License-Identifier: GPL-3.0-or-later
// Export and import write only inside the folder they were given: a symbolic link planted at a
// bitmap's name is replaced, never written through, while the archive named on the command
// line is still followed through its link.

#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include "resource/indexed_png.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;

class PlantedLink : public CliTest {
  protected:
    PlantedLink() {
        fixture.images = {patternImage("IMG005", 6, 4, 3), patternImage("IMG006", 3, 2, 8)};
        fixture.fillDistinctPalettes();
        fixture.write(work.file("OUT.RES"));
        writeFileBytes(sources.file("sprite.png"),
                       encodeIndexedPng(5, 3, std::vector<std::uint8_t>(15, 1),
                                        std::vector<Rgb8>{{1, 2, 3}, {200, 100, 50}}));
        resetOutside();
        // The folder given with -o may itself be a link.
        fs::create_symlink(out.path(), work.file("OUTLINK"));

        // What each command writes where nothing is planted.
        TempDir fresh;
        EXPECT_EQ(cli({"export", "OUT.RES", "-o", fresh.path()}).status, 0);
        EXPECT_EQ(cli({"import", "-o", fresh.path(), sources.file("sprite.png")}).status, 0);
        exported = readFileBytes(fresh.file("IMG005.bmp"));
        imported = readFileBytes(fresh.file("SPRITE.BMP"));
    }

    /// A file and a folder outside the folders the commands are given, and nothing else.
    void resetOutside() const {
        fs::remove_all(outside.file("created.bmp"));
        fs::create_directories(outside.file("folder"));
        writeTextFile(outside.file("victim.txt"), "victim");
        writeTextFile(outside.file("folder/kept.txt"), "kept");
    }

    /// Everything outside, as resetOutside() left it.
    void expectOutsideUnchanged() const {
        EXPECT_EQ(filesIn(outside.path()), (std::vector<std::string>{"folder", "victim.txt"}));
        EXPECT_EQ(readFileText(outside.file("victim.txt")), "victim");
        EXPECT_EQ(filesIn(outside.file("folder")), std::vector<std::string>{"kept.txt"});
        EXPECT_EQ(readFileText(outside.file("folder/kept.txt")), "kept");
    }

    ResourceFixture fixture;
    TempDir outside, sources, out;
    std::vector<std::uint8_t> exported, imported;
};

TEST_F(PlantedLink, ALinkAtABitmapsNameIsReplacedAndWhereItLeadsStaysUnchanged) {
    const struct {
        const char* what;
        std::string to;
    } links[] = {
        {"to a file outside", outside.file("victim.txt")},
        {"dangling", outside.file("created.bmp")},
        {"to a folder", outside.file("folder")},
    };
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string name; // where the link is planted
        const std::vector<std::uint8_t>* written;
    } commands[] = {
        {"export", {"export", "OUT.RES"}, work.file("IMG005.bmp"), &exported},
        {"export -o", {"export", "OUT.RES", "-o", "OUTLINK"}, out.file("IMG005.bmp"), &exported},
        {"import --force",
         {"import", "--force", sources.file("sprite.png")},
         work.file("SPRITE.BMP"),
         &imported},
    };
    for (const auto& command : commands) {
        for (const auto& link : links) {
            SCOPED_TRACE(testing::Message() << command.what << ", link " << link.what);
            resetOutside();
            fs::remove(command.name);
            fs::create_symlink(link.to, command.name);
            const CliRun run = cli(command.args);
            EXPECT_EQ(run.status, 0) << run.err;
            const bool replaced = fs::is_regular_file(fs::symlink_status(command.name));
            EXPECT_TRUE(replaced);
            if (replaced) {
                EXPECT_EQ(readFileBytes(command.name), *command.written);
            }
            expectOutsideUnchanged();
        }
    }
    // The other image went where it belongs, through the linked folder.
    EXPECT_TRUE(fs::is_regular_file(out.file("IMG006.bmp")));
    EXPECT_TRUE(fs::is_symlink(work.file("OUTLINK")));
}

TEST_F(PlantedLink, NoClobberStillRefusesEveryLinkAndKeepsIt) {
    for (const std::string& to :
         {outside.file("victim.txt"), outside.file("created.bmp"), outside.file("folder")}) {
        SCOPED_TRACE(to);
        resetOutside();
        fs::remove(work.file("IMG005.bmp"));
        fs::create_symlink(to, work.file("IMG005.bmp"));
        const CliRun run = cli({"export", "OUT.RES", "--no-clobber"});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("IMG005 not exported: a file of its name exists"), std::string::npos)
            << run.err;
        EXPECT_EQ(fs::read_symlink(work.file("IMG005.bmp")), to);
        expectOutsideUnchanged();
        fs::remove(work.file("IMG006.bmp"));
    }
}

TEST_F(PlantedLink, TheArchiveNamedOnTheCommandLineIsFollowedAndKeepsItsLink) {
    // A linked archive is read through its link, changed where the link leads, and rebuilt
    // there; the link stays a link.
    TempDir store;
    fixture.write(store.file("REAL.RES"));
    fs::create_symlink(store.file("REAL.RES"), work.file("LINK.RES"));
    const auto expectLinked = [&] {
        EXPECT_TRUE(fs::is_symlink(work.file("LINK.RES")));
        EXPECT_EQ(fs::read_symlink(work.file("LINK.RES")), store.file("REAL.RES"));
        EXPECT_EQ(filesIn(store.path()), std::vector<std::string>{"REAL.RES"});
    };

    ASSERT_EQ(cli({"palette", "LINK.RES", "7", "IMG005"}).status, 0);
    expectLinked();
    EXPECT_EQ(storedPaletteNumber(readFileBytes(store.file("REAL.RES")), fixture.offsetOf(0)), 7);

    ASSERT_EQ(cli({"export", "LINK.RES", "-o", out.path()}).status, 0);
    EXPECT_TRUE(fs::is_regular_file(out.file("IMG005.bmp")));

    // Rebuilt from the two bitmaps just exported, which sit where the build reads.
    fs::copy_file(out.file("IMG005.bmp"), work.file("IMG005.bmp"));
    fs::copy_file(out.file("IMG006.bmp"), work.file("IMG006.bmp"));
    const CliRun build = cli({"build", "LINK.RES", "--no-log"});
    ASSERT_EQ(build.status, 0) << build.err;
    expectLinked();
    ASSERT_EQ(cli({"build", "PLAIN.RES", "--no-log"}).status, 0);
    EXPECT_EQ(readFileBytes(store.file("REAL.RES")), readFileBytes(work.file("PLAIN.RES")));
}

} // namespace
} // namespace pixva::test
