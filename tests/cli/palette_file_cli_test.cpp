// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli palette-export, palette-import and build --match-palettes, run as the real binary.

#include "resource/palette_file.hpp"
#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;

// Checks how palettes travel between files, resource slots and images, by running the program and
// decoding what it leaves on disk. The first fixture starts from a finished OUT.RES and moves
// single slots out to palette files and back. The second starts from bitmaps alone and lets build
// create the resource, then reads the image numbers and slots to see which palette each image got.
// Expected palettes are computed by the test from the fixture or the bitmaps, and are compared in
// the six-bit form that the resource stores.
class CliPaletteFiles : public CliTest {
  protected:
    CliPaletteFiles() {
        fixture.images = {patternImage("HAUS", 3, 2), patternImage("BAUM", 5, 4, 7)};
        fixture.fillDistinctPalettes();
        // 63 is the largest six-bit value; with it the round trip also covers the top of the
        // range, which must widen to 255 and narrow back to 63.
        fixture.palettes[2][0] = 63;
        fixture.write(work.file("OUT.RES"));
    }

    ResourceFixture fixture;
};

TEST_F(CliPaletteFiles, ExportAndImportGiveBackEverySlotInEveryFormat) {
    const char* const files[] = {"slot.gpl", "SLOT.PAL", "slot.png"};
    // The three formats go to slots 5, 6 and 7, so the source slot 2 is not overwritten.
    std::size_t target = 5;
    for (const char* name : files) {
        SCOPED_TRACE(name);
        const CliRun out = cli({"palette-export", "OUT.RES", "2", name});
        ASSERT_EQ(out.status, 0) << out.err;
        // The decoder gets only the bytes, not the file name, so the content itself must show the
        // format that the extension selected.
        const auto colours = decodePaletteFile(readFileBytes(work.file(name)));
        ASSERT_TRUE(colours) << colours.error;
        EXPECT_EQ((*colours)[0], (Rgb8{255, 8, 8})); // 63, 2, 2 widened

        const CliRun in = cli({"palette-import", "OUT.RES", std::to_string(target), name});
        ASSERT_EQ(in.status, 0) << in.err;
        const auto file = readFileBytes(work.file("OUT.RES"));
        EXPECT_EQ(storedPalette(file, target), fixture.palettes[2]);
        // Only the slot changed: the images and the other slots are as they were.
        auto expected = fixture;
        // Comparing the whole file with a fixture that differs in one slot catches a stray write
        // anywhere else.
        expected.palettes[target] = fixture.palettes[2];
        EXPECT_EQ(file, expected.bytes());
        // Without this reset the second pass would find slot 5 changed as well as slot 6, and the
        // comparison with a single changed slot would fail.
        writeFileBytes(work.file("OUT.RES"), fixture.bytes());
        ++target;
    }
}

TEST_F(CliPaletteFiles, ImportNarrowsEightBitColoursAndListShowsThem) {
    // The two entries also cover a trailing colour name and a leading blank. Each value is divided
    // by 4 and rounded down: 255, 128, 3 gives 63, 32, 0, and 64, 65, 66 gives 16 three times.
    writeTextFile(work.file("sky.gpl"), "GIMP Palette\nName: Sky\n#\n255 128 3 sun\n 64 65 66\n");
    const CliRun in = cli({"palette-import", "OUT.RES", "9", "sky.gpl"});
    ASSERT_EQ(in.status, 0) << in.err;
    EXPECT_NE(in.err.find("2 colours; the others are black"), std::string::npos) << in.err;
    const CliRun json = cli({"list", "OUT.RES", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find(",\n  [[63, 32, 0], [16, 16, 16], [0, 0, 0], [0, 0, 0], "),
              std::string::npos);
    // Slot 9 is the last of the ten, so its black filling must be the end of the palette list.
    EXPECT_TRUE(json.out.ends_with("[0, 0, 0]]\n]}\n"));
}

TEST_F(CliPaletteFiles, RefusesBadArgumentsAndFilesWithoutTouchingTheResource) {
    // 300 does not fit an eight-bit colour, so this file is refused although its first line is
    // valid.
    writeTextFile(work.file("bad.gpl"), "GIMP Palette\n300 0 0\n");
    const auto before = readFileBytes(work.file("OUT.RES"));
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"palette-export", "OUT.RES", "10", "a.gpl"}, 2},
        {{"palette-export", "OUT.RES", "x", "a.gpl"}, 2},
        {{"palette-export", "OUT.RES", "1", "a.txt"}, 2},
        {{"palette-export", "OUT.RES", "1"}, 2},
        {{"palette-export", "MISSING.RES", "1", "a.gpl"}, 1},
        {{"palette-import", "OUT.RES", "1", "bad.gpl"}, 1},
        {{"palette-import", "OUT.RES", "1", "missing.gpl"}, 1},
        {{"palette-import", "OUT.RES", "-1", "bad.gpl"}, 2},
        {{"palette-import", "bad.gpl", "1", "bad.gpl"}, 1},
    };
    // Status 2 is for a bad slot, extension or argument count, 1 for a file that is missing or
    // unreadable as what it should be. The "-1" row names a bad palette file too, yet expects 2,
    // so the slot is checked first. Every row needs at least three arguments, because the failure
    // text reads args[2].
    for (const auto& c : cases) {
        const CliRun run = cli(c.args);
        EXPECT_EQ(run.status, c.status) << c.args[0] << " " << c.args[2] << ": " << run.err;
    }
    EXPECT_EQ(readFileBytes(work.file("OUT.RES")), before);
    EXPECT_FALSE(std::filesystem::exists(work.file("a.gpl")));
}

/// Bitmaps named by their build order whose palettes are the seed's: equal seeds share one.
class CliMatchPalettes : public CliTest {
  protected:
    // Names are padded to two digits so that their alphabetical order is the order of the seeds:
    // B09 comes before B10. Seeds must stay below 64, since 4 * 64 wraps to 0 in eight bits and
    // would repeat seed 0.
    void writeBitmaps(const std::vector<std::uint8_t>& seeds) {
        for (std::size_t i = 0; i < seeds.size(); ++i) {
            const std::string name = (i < 10 ? "B0" : "B") + std::to_string(i) + ".BMP";
            // Seeds that differ above their two lowest bits give different 6-bit palettes.
            writeBitmap(work.file(name),
                        patternBitmap(2, 2, static_cast<std::uint8_t>(4 * seeds[i])));
        }
    }
    std::vector<std::uint16_t> paletteNumbers() const {
        const auto file = readFileBytes(work.file("OUT.RES"));
        ResourceHeader head = ResourceHeader::decode(
            *reinterpret_cast<const std::array<std::uint8_t, ResourceHeader::kSize>*>(file.data()));
        std::vector<std::uint16_t> numbers;
        // The step of 30 bytes fits only the 2 by 2 bitmaps from writeBitmaps, whose four pixels
        // are the 4. Other sizes would make later offsets land inside the wrong block.
        for (std::uint32_t i = 0, offset = kHeadSize; i < head.imageCount; ++i, offset += 26 + 4)
            numbers.push_back(storedPaletteNumber(file, offset));
        return numbers;
    }
};

TEST_F(CliMatchPalettes, GivesEachImageTheSlotOfItsOwnPalette) {
    // Twelve distinct palettes among fifteen bitmaps: 3 and 0 repeat, 11 and 12 find no slot.
    writeBitmaps({0, 1, 2, 1, 3, 4, 5, 6, 7, 8, 0, 9, 11, 12, 3});
    const CliRun run = cli({"build", "OUT.RES", "--match-palettes"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Slots go out in order of first appearance, and B11 with seed 9 takes the last one. B12 and
    // B13 fall back to 0, while B14 still gets slot 3, because a full bank does not stop the
    // search for an equal palette.
    EXPECT_EQ(paletteNumbers(),
              (std::vector<std::uint16_t>{0, 1, 2, 1, 3, 4, 5, 6, 7, 8, 0, 9, 0, 0, 3}));
    EXPECT_EQ(run.err, "pixva-cli: no palette slot left for B12; it keeps palette 0\n"
                       "pixva-cli: no palette slot left for B13; it keeps palette 0\n"
                       "pixva-cli: hint: import --palettes N makes at most N palettes, chosen "
                       "so that each picture fits one\n"
                       "pixva-cli: 15 images packed, 0 files refused, 0 past the limit, 2 images "
                       "without a palette slot of their own (see pixva.log)\n");
    const auto file = readFileBytes(work.file("OUT.RES"));
    // The new seeds first appear in rising order, so here slot and seed have the same number.
    const std::uint8_t bankSeeds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (std::size_t slot = 0; slot < kPaletteCount; ++slot)
        EXPECT_EQ(
            storedPalette(file, slot),
            sixBitPalette(patternBitmap(2, 2, static_cast<std::uint8_t>(4 * bankSeeds[slot]))))
            << slot;
}

TEST_F(CliMatchPalettes, StrictRefusesImagesWithoutTheirOwnPaletteAndKeepsTheOldResource) {
    writeBitmaps({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // A plain build accepts eleven palettes; it provides the old resource that the strict build
    // must leave alone.
    ASSERT_EQ(cli({"build", "OUT.RES"}).status, 0);
    const auto before = readFileBytes(work.file("OUT.RES"));

    const CliRun strict = cli({"build", "OUT.RES", "--match-palettes", "--strict", "--json"});
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(readFileBytes(work.file("OUT.RES")), before);
    // The JSON report still reaches stdout when the build is refused.
    EXPECT_NE(strict.out.find("\"palette_misfits\": [\"B10\"]"), std::string::npos) << strict.out;
    EXPECT_NE(strict.out.find("\"hint\": \"import --palettes N"), std::string::npos) << strict.out;
    EXPECT_NE(strict.err.find("pixva-cli: --strict: images lack a palette of their own; OUT.RES "
                              "left as it was\n"),
              std::string::npos)
        << strict.err;
    EXPECT_NE(strict.err.find("0 past the limit, 1 image without a palette slot of its own (see "
                              "pixva.log)\n"),
              std::string::npos)
        << strict.err;
    const std::string log = readFileText(work.file("pixva.log"));
    EXPECT_NE(log.find("Datei B10.BMP:\r\nKeine eigene Palette mehr frei"), std::string::npos)
        << log;
    // B09 took the tenth and last slot, so only B10 may be listed.
    EXPECT_EQ(log.find("B09"), std::string::npos) << log;

    // Ten palettes fit: --strict builds, and the list is empty.
    std::filesystem::remove(work.file("B10.BMP"));
    const CliRun fits = cli({"build", "OUT.RES", "--match-palettes", "--strict", "--json"});
    EXPECT_EQ(fits.status, 0) << fits.err;
    EXPECT_NE(fits.out.find("\"palette_misfits\": []}"), std::string::npos) << fits.out;
    // Without --match-palettes the report is as it always was.
    const CliRun plain = cli({"build", "OUT.RES", "--json"});
    EXPECT_EQ(plain.out.find("palette_misfits"), std::string::npos) << plain.out;
}

TEST_F(CliMatchPalettes, WithoutTheOptionEveryImageHasPaletteZero) {
    writeBitmaps({0, 1, 1, 2});
    const CliRun run = cli({"build", "OUT.RES"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(paletteNumbers(), (std::vector<std::uint16_t>{0, 0, 0, 0}));
    const auto file = readFileBytes(work.file("OUT.RES"));
    // Slots are filled by image position here, repeats included: slot 2 holds seed 1 again and
    // slot 3 holds seed 2. Matching would have put seed 2 in slot 2.
    EXPECT_EQ(storedPalette(file, 2), sixBitPalette(patternBitmap(2, 2, 4)));
    EXPECT_EQ(storedPalette(file, 3), sixBitPalette(patternBitmap(2, 2, 8)));
}

TEST_F(CliMatchPalettes, TheExampleSpritesShowTheirOwnColours) {
    for (const auto& entry : fs::directory_iterator(PIXVA_SOURCE_DIR "/examples/sprites"))
        fs::copy_file(entry.path(), work.file(entry.path().filename().string()));
    const CliRun run = cli({"build", "SPRITES.RES", "--match-palettes"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Refused files do not make the build fail unless something else does; the status above is 0.
    EXPECT_EQ(run.err,
              "pixva-cli: 7 images packed, 3 files refused (see pixva.log), 0 past the limit\n");
    FixtureEngine engine;
    const std::uint16_t count = engine.load(work.file("SPRITES.RES"));
    // Guards the loop below, which would pass without checking anything if no image were loaded.
    ASSERT_GT(count, 1);
    const auto file = readFileBytes(work.file("SPRITES.RES"));
    for (std::size_t row = 0; row < count; ++row) {
        const std::string name = nameText(engine.archive.rows[row].name);
        const auto bitmap = readFileBytes(work.file(name + ".BMP"));
        // The expected palette is read straight from the bitmap. Its colour table starts at byte
        // 54 with four bytes per entry in the order blue, green, red, so 2 - c turns them round:
        // the red of colour 1 is at 54 + 4 + 2 = 60. Dividing by 4 gives the six-bit value.
        Palette own{};
        for (std::size_t i = 0; i < 256; ++i)
            for (std::size_t c = 0; c < 3; ++c)
                own[3 * i + c] = static_cast<std::uint8_t>(bitmap.at(54 + 4 * i + 2 - c) / 4);
        const std::uint16_t slot = storedPaletteNumber(file, engine.archive.rows[row].offset);
        // The slot number itself is left open; what counts is that its colours are the bitmap's
        // own.
        EXPECT_EQ(storedPalette(file, slot), own) << name << " shown with palette " << slot;
    }
}

} // namespace
} // namespace pixva::test
