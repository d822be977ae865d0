// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli build and list, run as the real binary in a directory of fixture bitmaps.

#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/pty_terminal.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include "resource/format.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;

// Runs build, list, report and header of the real binary against a small folder and checks exit
// status, stdout, stderr and the files left behind. The constructor fills work before a test body
// starts: two small bitmaps, one of 640 x 480 that is refused unless --hires is given, and one
// file that is plain text. The recipes stay as members so that a test can compute the pixels it
// expects. The offsets and sizes in the expected texts follow one layout: kHeadSize bytes of head,
// then for each image 26 bytes of block header and width times height pixels.
class CliBuildList : public CliTest {
  protected:
    CliBuildList() {
        writeBitmap(work.file("A.BMP"), a);
        writeBitmap(work.file("ball.bmp"), ball);
        writeBitmap(work.file("BIG.BMP"), big);
        writeTextFile(work.file("TXT.BMP"), "just text, no bitmap at all");
    }

    // Members are initialised before the constructor body runs, so the recipes are ready for it
    // although they are declared below it.
    const BitmapRecipe a{.width = 3, .height = 2, .seed = 1};
    const BitmapRecipe ball{.width = 32, .height = 32, .seed = 2};
    // Too wide and too high for a plain build, which names both measures in the log; with --hires
    // it becomes the third image.
    const BitmapRecipe big{.width = 640, .height = 480, .seed = 3};
};

/// The bank of a resource file as list --json gives it: ten arrays of 256 [r, g, b].
std::string palettesJson(const std::vector<std::uint8_t>& file) {
    std::string out = ", \"palettes\": [";
    for (std::size_t slot = 0; slot < kPaletteCount; ++slot) {
        const Palette p = storedPalette(file, slot);
        // The separator goes in front of each entry but the first, which leaves no trailing comma
        // for JSON to reject.
        out += slot ? ",\n  [" : "\n  [";
        // A palette is a flat run of 768 bytes, so colour i has its red, green and blue at 3 * i,
        // 3 * i + 1 and 3 * i + 2. The values go out as stored, without widening.
        for (std::size_t i = 0; i < 256; ++i)
            out += std::string(i ? ", [" : "[") + std::to_string(p[3 * i]) + ", " +
                   std::to_string(p[3 * i + 1]) + ", " + std::to_string(p[3 * i + 2]) + "]";
        out += "]";
    }
    return out + "\n]";
}

TEST_F(CliBuildList, BuildWritesTheResourceAndTheLogAndListShowsIt) {
    // A log from before the run shows whether the build starts a new one or appends; the old line
    // must be gone afterwards.
    writeTextFile(work.file("pixva.log"), "left over from an earlier run\n");
    const CliRun build = cli({"build", "OUT.RES"});
    EXPECT_EQ(build.status, 0) << build.err;
    EXPECT_EQ(build.out, "OUT.RES: 2 images\n");
    // Progress only goes to a terminal; the closing line always.
    EXPECT_EQ(build.err,
              "pixva-cli: 2 images packed, 2 files refused (see pixva.log), 0 past the limit\n");

    const std::string log = readFileText(work.file("pixva.log"));
    EXPECT_EQ(log.find("left over"), std::string::npos);
    // Both measures of BIG.BMP are reported, not just the first one that fails. The log is CP437,
    // where \x94 is the o with umlaut.
    EXPECT_NE(log.find("Datei BIG.BMP konnte nicht eingelesen werden!\r\n"
                       "Falsche Bildbreite: 640 Pixel breit!\r\n"
                       "Falsche Bildh\x94he: 480 Pixel hoch!\r\n\r\n"),
              std::string::npos);
    EXPECT_NE(log.find("Datei TXT.BMP konnte nicht eingelesen werden!\r\n"
                       "Dateikennung unbekannt!\r\n\r\n"),
              std::string::npos);

    // The blocks hold the bitmaps' pixels top row first.
    const auto file = readFileBytes(work.file("OUT.RES"));
    // With kHeadSize at 71702 this comes to 72784, the size that list reports below. It is an
    // ASSERT because the iterator arithmetic that follows needs a file of this length.
    ASSERT_EQ(file.size(), kHeadSize + 26 + 6 + 26 + 1024);
    EXPECT_EQ(
        std::vector<std::uint8_t>(file.begin() + kHeadSize + 26, file.begin() + kHeadSize + 32),
        bitmapPixels(a));
    // ball is the last image, so its 32 * 32 = 1024 pixels are the tail of the file.
    EXPECT_EQ(std::vector<std::uint8_t>(file.end() - 1024, file.end()), bitmapPixels(ball));

    const CliRun json = cli({"list", "OUT.RES", "--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    // The second offset is the first plus one block: 71702 + 26 + 6 = 71734. Centres are half the
    // size rounded down, so a width of 3 gives 1. The padding of 1 belongs to the bitmap's rows of
    // 3 bytes filled up to 4; the block itself holds just the 6 pixels.
    EXPECT_EQ(json.out,
              "{\"file\": \"OUT.RES\", \"identification\": \"PixelVaultMaker220\", \"hires\": "
              "false, \"count\": 2, \"size\": 72784, \"images\": [\n"
              "  {\"index\": 0, \"name\": \"A\", \"offset\": 71702, \"palette\": 0, \"pixels\": 6, "
              "\"width\": 3, \"height\": 2, \"centerX\": 1, \"centerY\": 1, \"padding\": 1},\n"
              "  {\"index\": 1, \"name\": \"ball\", \"offset\": 71734, \"palette\": 0, \"pixels\": "
              "1024, \"width\": 32, \"height\": 32, \"centerX\": 16, \"centerY\": 16, \"padding\": "
              "0}\n]" +
                  palettesJson(file) + "}\n");

    const CliRun table = cli({"list", "OUT.RES"});
    EXPECT_EQ(table.status, 0);
    EXPECT_NE(table.out.find("OUT.RES: 2 images, 72784 bytes, HiRes off\n"), std::string::npos);
    EXPECT_NE(table.out.find("    1  ball          71734       0     32     32    1024      16"),
              std::string::npos)
        << table.out;
}

TEST_F(CliBuildList, FlagsSetTheThreeOptions) {
    // BIG.BMP now counts, which makes three images; TXT.BMP is still refused, and that alone does
    // not change the exit status.
    const CliRun hires = cli({"build", "HI.RES", "--hires", "--no-log"});
    EXPECT_EQ(hires.status, 0) << hires.err;
    EXPECT_EQ(hires.out, "HI.RES: 3 images\n");
    EXPECT_FALSE(fs::exists(work.file("pixva.log")));
    const CliRun json = cli({"list", "HI.RES", "--json"});
    EXPECT_NE(json.out.find("\"hires\": true"), std::string::npos);
    // The HiRes flag is the byte at offset 19 of the head.
    EXPECT_EQ(readFileBytes(work.file("HI.RES"))[19], 1);

    ASSERT_EQ(cli({"build", "UNSORTED.RES", "--no-sort"}).status, 0);
    std::vector<std::string> searchOrder;
    {
        // A directory has no fixed order, so the expected one is taken from the program's own
        // DirectorySearch. The pattern is relative, hence the change of directory, and the block
        // ends it before the next run of the tool.
        ScopedChdir in(work.path());
        for (const FoundFile& f : DirectorySearch{}.find("*.bmp"))
            if (f.name == "A.BMP" || f.name == "ball.bmp")
                searchOrder.push_back(f.name.substr(0, f.name.find('.')));
    }
    const CliRun listed = cli({"list", "UNSORTED.RES", "--json"});
    // list prints names without extension, and the quotes keep the short name A from matching
    // inside another word. The name found first by the search must stand first in the listing.
    EXPECT_LT(listed.out.find("\"" + searchOrder[0] + "\""),
              listed.out.find("\"" + searchOrder[1] + "\""));
}

// Status 2 stands for a command line that cannot be used, status 1 for a valid command that
// failed. In both cases stdout stays empty, so a script reading it gets no partial result.
TEST_F(CliBuildList, ExitStatusSaysWhatWentWrong) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err;
    } const cases[] = {
        {{"build"}, 2, "build needs the name of the resource"},
        {{"build", "A.RES", "B.RES"}, 2, "usage: pixva-cli [-C DIR] build RESOURCE"},
        {{"build", "A.RES", "--sort"}, 2, "unknown option --sort"},
        {{"list"}, 2, "usage: pixva-cli [-C DIR] list RESOURCE [--json]"},
        {{"list", "X.RES", "--hires"}, 2, "unknown option --hires"},
        {{"build", "missing/X.RES"}, 1, "Resource konnte nicht erstellt werden!"},
        {{"list", "NOSUCH.RES"}, 1, "Resource konnte nicht geladen werden!"},
        {{"list", "A.BMP"}, 1, "Resource konnte nicht geladen werden!"},
    };
    for (const Case& c : cases) {
        // The first case has a single argument, so args[1] is read only after the size check.
        SCOPED_TRACE(c.args.front() + " " + (c.args.size() > 1 ? c.args[1] : ""));
        const CliRun run = cli(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(CliBuildList, OnATerminalTheBuildShowsItsProgress) {
    PtyTerminal pty(PIXVA_BINARY_DIR "/pixva-cli", {"build", "OUT.RES"}, work.path());
    ASSERT_EQ(pty.waitForExit(), 0) << pty.output();
    const std::string& shown = pty.output();
    // The build makes two passes after sorting: the headers of both files first, then the pixels
    // of both. A name therefore appears twice, under different texts.
    const std::vector<std::string> steps = {"Bildnamen werden sortiert...",
                                            "Bildheader wird eingelesen! Datei: A.BMP",
                                            "Bildheader wird eingelesen! Datei: ball.bmp",
                                            "Bilder werden eingelesen! Datei: A.BMP",
                                            "Bilder werden eingelesen! Datei: ball.bmp",
                                            "OUT.RES: 2 images"};
    // The search for a step starts where the one before was found, so the texts must appear in
    // this order and not merely somewhere in the output.
    std::size_t at = 0;
    for (const std::string& step : steps) {
        at = shown.find(step, at);
        ASSERT_NE(at, std::string::npos) << step << "\n" << shown;
    }
    // Each progress line overwrites the one before; the result follows on its own line.
    EXPECT_EQ(pty.rowText(1).rfind("[5] Bilder werden eingelesen! Datei: ball.bmp", 0), 0u)
        << pty.dump();
    // rfind with position 0 can match only at the very start, which makes this a test for how the
    // row begins.
    EXPECT_EQ(pty.rowText(2).rfind("OUT.RES: 2 images", 0), 0u) << pty.dump();
}

TEST_F(CliBuildList, ABuildWithoutBitmapsFailsAndWritesNothing) {
    // The fixture's work folder holds bitmaps, so this case needs a folder of its own.
    TempDir empty;
    const CliRun run = runCli({"-C", empty.path(), "build", "E.RES"}, scratch.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no image packed; E.RES not written"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(empty.file("E.RES")));

    // Typed in other letter case, the existing file is the one kept and reported.
    writeFileBytes(empty.file("OLD.RES"), std::vector<std::uint8_t>(10, 1));
    // The message repeats the name as it was typed, while the file on disk keeps its own spelling
    // and its ten bytes. No second file may appear under the typed name.
    const CliRun again = runCli({"-C", empty.path(), "build", "old.res"}, scratch.path());
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("no image packed; old.res left as it was"), std::string::npos)
        << again.err;
    EXPECT_EQ(readFileBytes(empty.file("OLD.RES")), std::vector<std::uint8_t>(10, 1));
    EXPECT_FALSE(fs::exists(empty.file("old.res")));
}

TEST_F(CliBuildList, OneImageIsCountedInTheSingular) {
    TempDir one;
    writeBitmap(one.file("A.BMP"), a);
    const CliRun build = runCli({"-C", one.path(), "build", "ONE.RES"}, scratch.path());
    EXPECT_EQ(build.out, "ONE.RES: 1 image\n");
    const CliRun table = runCli({"-C", one.path(), "list", "ONE.RES"}, scratch.path());
    // One block of 26 + 6 bytes after the head: 71702 + 32 = 71734.
    EXPECT_EQ(table.out.rfind("ONE.RES: 1 image, 71734 bytes, HiRes off\n", 0), 0u) << table.out;
}

TEST_F(CliBuildList, OddNamesInEveryListingByteForByte) {
    // Names with quotes, backslashes, control bytes, DEL, upper-half CP437 and all nine
    // characters; a row whose offset points past the end and an empty row are listed damaged.
    ResourceFixture fixture;
    fixture.images = {patternImage("\"\x8E\\\x01", 3, 2), patternImage("\x7F\x1B[6n", 1, 1),
                      patternImage("ABCDEFGHI", 5, 1), patternImage("\xE1\xFF\xB0", 2, 2),
                      patternImage("OK", 1, 1)};
    // 9 is the last of the ten palette slots; the other images keep slot 0.
    fixture.images[0].paletteNumber = 9;
    // One more than the five images, so the directory's sixth row is counted but empty. Its offset
    // of 0 lies inside the head.
    fixture.countOverride = 6;
    // With ten different palettes a listing that mixes up slots cannot match palettesJson.
    fixture.fillDistinctPalettes();
    fixture.write(work.file("ODD.RES"));
    auto bytes = readFileBytes(work.file("ODD.RES"));
    // Directory rows are 16 bytes with a little-endian offset at byte 12, so this sets the highest
    // byte of the fifth row's offset. The true offset 71822 becomes 0x7F000000 + 71822 =
    // 2130778254, far past the end of the file.
    bytes[kDirectoryOffset + 4 * 16 + 12 + 3] = 0x7F;
    writeFileBytes(work.file("ODD.RES"), bytes);

    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    const Case cases[] = {
        // The table shows each byte as its glyph, padded by characters.
        {{"list", "ODD.RES"},
         "ODD.RES: 6 images, 71849 bytes, HiRes off\n"
         "    #  Name         Offset Palette  Width Height  Pixels CenterX CenterY Padding\n"
         "    0  \"\xC3\x84\\\xE2\x98\xBA          71702       9      3      2       6       1"
         "       1       1\n"
         "    1  \xE2\x8C\x82\xE2\x86\x90[6n         71734       0      1      1       1       0"
         "       0       3\n"
         "    2  ABCDEFGHI      71761       0      5      1       5       2       0       3\n"
         "    3  \xC3\x9F\xC2\xA0\xE2\x96\x91           71792       0      2      2       4       1"
         "       1       2\n"
         "    4  OK       2130778254       -      -      -       -       -       -       -  "
         "damaged: image offset outside the archive\n"
         "    5                    0       -      -      -       -       -       -       -  "
         "damaged: image offset inside the head\n"},
        // JSON keeps control bytes, escaped; the upper half is UTF-8.
        {{"list", "ODD.RES", "--json"},
         "{\"file\": \"ODD.RES\", \"identification\": \"PixelVaultMaker220\", \"hires\": false, "
         "\"count\": 6, \"size\": 71849, \"images\": [\n"
         "  {\"index\": 0, \"name\": \"\\\"\xC3\x84\\\\\\u0001\", \"offset\": 71702, "
         "\"palette\": 9, \"pixels\": 6, \"width\": 3, \"height\": 2, \"centerX\": 1, "
         "\"centerY\": 1, \"padding\": 1},\n"
         "  {\"index\": 1, \"name\": \"\\u007f\\u001b[6n\", \"offset\": 71734, \"palette\": 0, "
         "\"pixels\": 1, \"width\": 1, \"height\": 1, \"centerX\": 0, \"centerY\": 0, "
         "\"padding\": 3},\n"
         "  {\"index\": 2, \"name\": \"ABCDEFGHI\", \"offset\": 71761, \"palette\": 0, "
         "\"pixels\": 5, \"width\": 5, \"height\": 1, \"centerX\": 2, \"centerY\": 0, "
         "\"padding\": 3},\n"
         "  {\"index\": 3, \"name\": \"\xC3\x9F\xC2\xA0\xE2\x96\x91\", \"offset\": 71792, "
         "\"palette\": 0, \"pixels\": 4, \"width\": 2, \"height\": 2, \"centerX\": 1, "
         "\"centerY\": 1, \"padding\": 2},\n"
         "  {\"index\": 4, \"name\": \"OK\", \"offset\": 2130778254, \"palette\": null, "
         "\"pixels\": null, \"width\": null, \"height\": null, \"centerX\": null, "
         "\"centerY\": null, \"padding\": null, \"damaged\": \"image offset outside the "
         "archive\"},\n"
         "  {\"index\": 5, \"name\": \" \", \"offset\": 0, \"palette\": null, \"pixels\": "
         "null, \"width\": null, \"height\": null, \"centerX\": null, \"centerY\": null, "
         "\"padding\": null, \"damaged\": \"image offset inside the head\"}\n"
         "]" +
             palettesJson(bytes) + "}\n"},
        // The report is CP437 with control bytes and DEL as "?".
        {{"report", "ODD.RES"},
         "################# PixelVaultMaker V2.20  Resourcen-Info #################\n\r\n\r"
         "Resourcen-Name: ODD.RES   Anzahl Bilder: 6\n\r\n\r"
         "Nr.:   1      \"\x8E\\?  Offs:     71702  Pal:9  Pixel:     6  X:   3  Y:   2\n\r"
         "Nr.:   2     ??[6n  Offs:     71734  Pal:0  Pixel:     1  X:   1  Y:   1\n\r"
         "Nr.:   3  ABCDEFGHI  Offs:     71761  Pal:0  Pixel:     5  X:   5  Y:   1\n\r"
         "Nr.:   4       \xE1\xFF\xB0  Offs:     71792  Pal:0  Pixel:     4  X:   2  Y:   2\n\r"
         "Nr.:   5        OK  Offs:2130778254  Block besch\x84"
         "digt!\n\r"
         "Nr.:   6            Offs:         0  Block besch\x84"
         "digt!\n\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const CliRun run = cli(c.args);
        // Damaged rows make the status 1, yet the listing on stdout is complete, the damaged rows
        // included.
        EXPECT_EQ(run.status, 1);
        // The empty row's name prints as a single space, which gives three spaces between "image"
        // and "damaged".
        EXPECT_EQ(run.err, "pixva-cli: image OK damaged: image offset outside the archive\n"
                           "pixva-cli: image   damaged: image offset inside the head\n");
        EXPECT_EQ(run.out, c.expected);
    }

    // header succeeds on the same archive that makes the listings return 1.
    ASSERT_EQ(cli({"header", "ODD.RES"}).status, 0);
    const std::string header = readFileText(work.file("pixva.h"));
    // The count includes the damaged and the empty row, so it agrees with the six names of the
    // enum below.
    EXPECT_NE(header.find("const WORD SPRITE_NUM=6;\r\n"), std::string::npos) << header;
    const std::string names = "enum{\r\n       \"\x8E\\?,\r\n       ??[6n,\r\n       ABCDEFGHI,\r\n"
                              "       \xE1\xFF\xB0,\r\n       OK,\r\n        ,\r\n    };\r\n"
                              "#endif\r\n";
    // Without this check a shorter header would make the subtraction below wrap around.
    ASSERT_GE(header.size(), names.size());
    // Comparing the tail also shows that nothing follows the closing #endif.
    EXPECT_EQ(header.substr(header.size() - names.size()), names);
}

} // namespace
} // namespace pixva::test
