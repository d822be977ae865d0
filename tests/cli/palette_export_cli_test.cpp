// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli palette and export, run as the real binary on resources written by the tests.

#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;

// Runs the real program's palette and export commands on a small resource and checks exit status,
// messages and the bytes left on disk. The constructor builds three images in memory, writes them
// as OUT.RES and keeps a copy of its bytes, so a test can look up offsets in the fixture and
// compare the file with its starting state. resource() rereads the file on each call, so it has to
// be called after the command whose effect is being checked.
class CliPaletteExport : public CliTest {
  protected:
    CliPaletteExport() {
        // "H\x8eUS" is the CP437 spelling of the name typed as "HÄUS".
        fixture.images = {patternImage("HAUS", 3, 2), patternImage("BAUM", 5, 4, 7),
                          patternImage("H\x8eUS", 2, 2, 9)};
        fixture.fillDistinctPalettes();
        fixture.write(work.file("OUT.RES"));
        original = readFileBytes(work.file("OUT.RES"));
    }

    std::vector<std::uint8_t> resource() const { return readFileBytes(work.file("OUT.RES")); }

    ResourceFixture fixture;
    std::vector<std::uint8_t> original;
};

TEST_F(CliPaletteExport, PaletteSetsTheNumberOfEveryNamedImage) {
    // Both names differ from the stored bytes: "baum" in case, and "HÄUS" because it is typed in
    // UTF-8 but stored with the single byte 0x8e.
    const CliRun run = cli({"palette", "OUT.RES", "7", "baum", "HÄUS"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto file = resource();
    // HAUS was not named, so its number must stay 0.
    EXPECT_EQ(storedPaletteNumber(file, fixture.offsetOf(0)), 0);
    EXPECT_EQ(storedPaletteNumber(file, fixture.offsetOf(1)), 7);
    EXPECT_EQ(storedPaletteNumber(file, fixture.offsetOf(2)), 7);
    EXPECT_EQ(storedPalette(file, 7), fixture.palettes[7]); // no copy asked for
    EXPECT_NE(run.err.find("Paletten-Nr. in BAUM übernommen!"), std::string::npos) << run.err;
}

TEST_F(CliPaletteExport, CopyTakesTheBitmapPaletteOfTheFirstNameOnly) {
    const BitmapRecipe baum = patternBitmap(3, 2, 31);
    writeBitmap(work.file("baum.bmp"), baum);
    // Seed 32 differs from BAUM's 31, so taking the palette from the second name's bitmap would
    // fail the slot comparison below.
    writeBitmap(work.file("HAUS.bmp"), patternBitmap(3, 2, 32));
    const CliRun run = cli({"palette", "OUT.RES", "2", "BAUM", "HAUS", "--copy"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto file = resource();
    EXPECT_EQ(storedPalette(file, 2), sixBitPalette(baum));
    EXPECT_EQ(storedPaletteNumber(file, fixture.offsetOf(0)), 2);
    EXPECT_EQ(storedPaletteNumber(file, fixture.offsetOf(1)), 2);
    EXPECT_NE(run.err.find("Palette wurde aus der Datei baum.bmp übernommen!"), std::string::npos)
        << run.err;
}

TEST_F(CliPaletteExport, NothingIsDoneWhenAnyArgumentIsWrong) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    // Status 1 means a name or resource was not found, 2 that the command line itself is wrong. In
    // the first row HAUS is valid and comes before NOPE, so names must be resolved before the
    // first write.
    const Case cases[] = {
        {{"palette", "OUT.RES", "1", "HAUS", "NOPE"}, 1, "NOPE"},
        {{"palette", "OUT.RES", "1", "HAU"}, 1, "HAU"},
        {{"palette", "MISSING.RES", "1", "HAUS"}, 1, "Resource konnte nicht geladen werden!"},
        {{"palette", "OUT.RES", "10", "HAUS"}, 2, "Paletten-Nr. ist ungültig!"},
        {{"palette", "OUT.RES", "x", "HAUS"}, 2, "Paletten-Nr. ist ungültig!"},
        {{"palette", "OUT.RES", "1"}, 2, "usage"},
        {{"palette", "OUT.RES", "1", "HAUS", "--force"}, 2, "--force"},
        {{"export", "OUT.RES", "HAUS", "NOPE"}, 1, "NOPE"},
        {{"export"}, 2, "usage"},
        {{"export", "OUT.RES", "--all"}, 2, "--all"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        const CliRun run = cli(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(resource(), original);
        // A bitmap of HAUS left behind by the "HAUS", "NOPE" export would show up here.
        for (const auto& e : fs::directory_iterator(work.path()))
            EXPECT_EQ(e.path().filename(), "OUT.RES");
    }
}

TEST_F(CliPaletteExport, ExportWritesTheNamedImagesOrAll) {
    const CliRun one = cli({"export", "OUT.RES", "baum"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_TRUE(fs::exists(work.file("BAUM.bmp")));
    EXPECT_FALSE(fs::exists(work.file("HAUS.bmp")));
    // 1078 bytes are the headers (14 + 40) and 256 colours of 4 bytes; each 5-pixel row is padded
    // to 8 bytes, and there are 4 rows, 1110 bytes in all.
    EXPECT_EQ(readFileBytes(work.file("BAUM.bmp")).size(), 1078u + 8 * 4);
    EXPECT_NE(one.err.find("Bild BAUM.bmp exportiert!"), std::string::npos) << one.err;

    // BAUM.bmp still exists from the first run, so this also shows that a plain export replaces
    // it.
    const CliRun all = cli({"export", "OUT.RES"});
    ASSERT_EQ(all.status, 0) << all.err;
    for (const char* name : {"HAUS.bmp", "BAUM.bmp", "H\x8eUS.bmp"})
        EXPECT_TRUE(fs::exists(work.file(name))) << name;
}

TEST_F(CliPaletteExport, ADamagedRowFailsTheExportButNotTheOthers) {
    ResourceFixture damaged = fixture;
    // BAUM has 5 * 4 = 20 pixels, so a stored count of 999 contradicts its size.
    damaged.images[1].pixelCountOverride = 999;
    damaged.write(work.file("OUT.RES"));
    const CliRun run = cli({"export", "OUT.RES"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("BAUM not exported"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::exists(work.file("HAUS.bmp")));
    EXPECT_FALSE(fs::exists(work.file("BAUM.bmp")));
}

} // namespace
} // namespace pixva::test
