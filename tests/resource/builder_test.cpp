// SPDX-License-Identifier: GPL-3.0-or-later
// Building a resource: the file's bytes, the directory and palettes it leaves in memory, and
// what happens when bitmaps change under the build or the disk fills up.

#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include "resource/byte_codec.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/resource.h>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;
// The scan's pattern does not match this name, so a second build in the same directory does not
// meet the first one's file as a bitmap.
constexpr const char* kResource = "OUT.RES";

/// The engine as F2 uses it, with its progress recorded and a hook into it.
struct BuildEngine : FixtureEngine {
    // Drops the palettes and rows an earlier build left in memory; the next build would otherwise
    // carry over the palettes it does not replace.
    void clear() { archive = Archive{}; }
};

/// The stages with their file names, in the order said.
std::vector<std::pair<Stage, std::string>> said(const FixtureProgress& progress) {
    std::vector<std::pair<Stage, std::string>> out;
    for (const auto& m : progress.said)
        out.emplace_back(m.stage, m.text);
    return out;
}

// The head as it stands in the file, decoded apart from the engine's archive so that tests can
// compare the two.
struct StoredHead {
    ResourceHeader header;
    std::vector<DirectoryEntry> rows;
    PaletteBank palettes{};
};

// The caller must pass at least a whole head, which is 71702 bytes: a header of 22, 4000 rows of
// 16 and ten palettes of 768.
StoredHead decodeHead(const std::vector<std::uint8_t>& file) {
    StoredHead head;
    std::array<std::uint8_t, ResourceHeader::kSize> h{};
    std::copy_n(file.begin(), h.size(), h.begin());
    head.header = ResourceHeader::decode(h);
    for (std::size_t row = 0; row < kDirectoryRows; ++row) {
        std::array<std::uint8_t, DirectoryEntry::kSize> e{};
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(kDirectoryOffset + 16 * row), 16,
                    e.begin());
        head.rows.push_back(DirectoryEntry::decode(e));
    }
    for (std::size_t p = 0; p < kPaletteCount; ++p)
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(kPaletteBankOffset + 768 * p), 768,
                    head.palettes[p].begin());
    return head;
}

ImageHeader blockHeader(const std::vector<std::uint8_t>& file, std::uint32_t offset) {
    std::array<std::uint8_t, ImageHeader::kSize> b{};
    std::copy_n(file.begin() + offset, b.size(), b.begin());
    return ImageHeader::decode(b);
}

// The pixels follow the block's 26-byte header directly. The offset counts from the start of the
// file, as in a directory row, and the count must not reach past the file's end.
std::vector<std::uint8_t> blockPixels(const std::vector<std::uint8_t>& file, std::uint32_t offset,
                                      std::size_t count) {
    const auto first = file.begin() + offset + ImageHeader::kSize;
    return {first, first + static_cast<std::ptrdiff_t>(count)};
}

// Looks in the current directory for names that begin with .pixva-, which neither a finished nor a
// failed build may leave behind.
bool hasTemporaryFiles() {
    for (const auto& e : fs::directory_iterator("."))
        if (e.path().filename().string().rfind(".pixva-", 0) == 0)
            return true;
    return false;
}

// A build reads the bitmaps in two passes, headers first and then images, writes the resource and,
// on success, leaves its directory and palettes in the archive. The count returned is 0 for an
// empty resource as well as for a failure, and lastBuild.outcome tells them apart. Loops make a
// directory and an engine of their own, because palettes in the archive carry over from one build
// to the next.
class Builder : public ::testing::Test {
  protected:
    TempWorkDir dir;
    BuildEngine engine;
};

TEST_F(Builder, WithoutBitmapsTheFileIsTheHeadAlone) {
    EXPECT_EQ(engine.build(kResource), 0);
    const auto file = readFileBytes(kResource);
    ASSERT_EQ(file.size(), kHeadSize);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 19), std::string(kIdentification));
    // After the 19 bytes of identification come the HiRes byte and the two bytes of the image
    // count.
    EXPECT_EQ(file[19], 0);
    EXPECT_EQ(file[20], 0);
    EXPECT_EQ(file[21], 0);
    const StoredHead head = decodeHead(file);
    for (std::size_t row = 0; row < kDirectoryRows; ++row) {
        // Unused rows are written too: they keep their running number, counted from 1, with a
        // blank name and offset 0.
        EXPECT_EQ(head.rows[row].recordNumber, row + 1);
        EXPECT_EQ(head.rows[row].name, makeName(" "));
        EXPECT_EQ(head.rows[row].offset, 0u);
    }
    EXPECT_EQ(head.palettes, PaletteBank{});
    EXPECT_EQ(engine.lastBuild.outcome, BuildOutcome::Replaced);
}

TEST_F(Builder, TwoBitmapsSortedGiveTheDocumentedLayout) {
    const BitmapRecipe sprite{.width = 32, .height = 16, .seed = 5};
    const BitmapRecipe a{.width = 3, .height = 2, .seed = 9};
    writeBitmap("SPRITE01.BMP", sprite);
    writeBitmap("A.BMP", a);
    ASSERT_EQ(engine.build(kResource), 2);

    const auto file = readFileBytes(kResource);
    // The first block starts right after the head, at 71702. It takes 26 + 3 * 2 = 32 bytes, so
    // the second starts at 71734, and 26 + 32 * 16 = 538 bytes later the file ends at 72272.
    EXPECT_EQ(file.size(), 72272u);
    const StoredHead head = decodeHead(file);
    EXPECT_EQ(head.header.imageCount, 2);
    EXPECT_EQ(head.rows[0].name, makeName("A"));
    EXPECT_EQ(head.rows[0].offset, 71702u);
    EXPECT_EQ(head.rows[1].name, makeName("SPRITE01"));
    EXPECT_EQ(head.rows[1].offset, 71734u);
    EXPECT_EQ(head.rows[2].recordNumber, 3);
    EXPECT_EQ(head.rows[2].offset, 0u);

    const ImageHeader ha = blockHeader(file, 71702);
    EXPECT_EQ(nameText(ha.name), "A");
    EXPECT_EQ(ha.pixelCount, 6u);
    EXPECT_EQ(ha.width, 3);
    EXPECT_EQ(ha.height, 2);
    // Centres are halves rounded down, so 3 gives 1. The padding noted is the bitmap's, one byte
    // to fill 3 pixels up to 4; the block stores no padding bytes.
    EXPECT_EQ(ha.centerX, 1);
    EXPECT_EQ(ha.centerY, 1);
    EXPECT_EQ(ha.rowPadding, 1);
    EXPECT_EQ(ha.paletteNumber, 0);
    EXPECT_EQ(blockPixels(file, 71702, 6), bitmapPixels(a));
    const ImageHeader hs = blockHeader(file, 71734);
    EXPECT_EQ(hs.rowPadding, 0);
    EXPECT_EQ(hs.centerX, 16);
    EXPECT_EQ(hs.centerY, 8);
    EXPECT_EQ(blockPixels(file, 71734, 512), bitmapPixels(sprite));

    EXPECT_EQ(head.palettes[0], sixBitPalette(a));
    EXPECT_EQ(head.palettes[1], sixBitPalette(sprite));
    // What the build leaves in memory describes the file.
    EXPECT_EQ(engine.archive.palettes, head.palettes);
    EXPECT_EQ(engine.archive.rows[1].offset, 71734u);
    EXPECT_EQ(nameText(engine.archive.rows[1].name), "SPRITE01");
}

TEST_F(Builder, UnsortedRowsFollowTheSearchOrder) {
    engine.options.sortByName = 0;
    writeBitmap("SPRITE01.BMP", {.width = 32, .height = 16, .seed = 5});
    writeBitmap("A.BMP", {.width = 3, .height = 2, .seed = 9});
    ASSERT_EQ(engine.build(kResource), 2);
    // The file system decides which bitmap comes first, so both layouts are allowed for: after
    // SPRITE01 the next block starts at 71702 + 538 = 72240, after A at 71702 + 32 = 71734.
    const std::string first = engine.search.find("*.bmp").front().name;
    const auto head = decodeHead(readFileBytes(kResource));
    if (first == "SPRITE01.BMP") {
        EXPECT_EQ(nameText(head.rows[0].name), "SPRITE01");
        EXPECT_EQ(head.rows[1].offset, 72240u);
    } else {
        EXPECT_EQ(nameText(head.rows[0].name), "A");
        EXPECT_EQ(head.rows[1].offset, 71734u);
    }
    EXPECT_EQ(engine.progress.said.front().stage, Stage::Checking);
}

TEST_F(Builder, ProgressMessagesNameEachFile) {
    writeBitmap("B.BMP", {});
    writeBitmap("A.BMP", {});
    engine.build(kResource);
    // All headers are announced before the first image. The hooks in later tests rely on this
    // order to change B.BMP between two steps of the build.
    EXPECT_EQ(said(engine.progress),
              (std::vector<std::pair<Stage, std::string>>{{Stage::Sorting, ""},
                                                          {Stage::ReadingHeader, "A.BMP"},
                                                          {Stage::ReadingHeader, "B.BMP"},
                                                          {Stage::ReadingImages, "A.BMP"},
                                                          {Stage::ReadingImages, "B.BMP"}}));
}

TEST_F(Builder, PalettesComeFromTheFirstTenBitmapsTheRestAreKept) {
    struct Case {
        int bitmaps;
        bool loadedBefore;
    } const cases[] = {{3, false}, {3, true}, {12, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bitmaps) + (c.loadedBefore ? " after a load" : ""));
        TempWorkDir caseDir;
        BuildEngine e;
        PaletteBank before{};
        // Palettes already in memory are the ones to be kept: three bitmaps replace palettes 0 to
        // 2, and 3 to 9 must still be those set here. With nothing loaded they are zero.
        if (c.loadedBefore) {
            ResourceFixture other;
            other.fillDistinctPalettes();
            before = other.palettes;
            e.archive.palettes = before;
        }
        std::vector<BitmapRecipe> recipes;
        for (int i = 0; i < c.bitmaps; ++i) {
            recipes.push_back({.width = 4, .height = 4, .seed = static_cast<std::uint8_t>(i + 1)});
            // Two digits keep the byte order of the names equal to the order of the recipes. P10
            // would otherwise sort before P2, and palette 2 would come from another bitmap.
            writeBitmap("P" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".BMP",
                        recipes.back());
        }
        ASSERT_EQ(e.build(kResource), c.bitmaps);
        const auto head = decodeHead(readFileBytes(kResource));
        for (std::size_t p = 0; p < kPaletteCount; ++p) {
            const Palette expected = p < recipes.size() ? sixBitPalette(recipes[p]) : before[p];
            EXPECT_EQ(head.palettes[p], expected) << "palette " << p;
        }
    }
}

TEST_F(Builder, RowsAreTurnedTopDownWithoutTheirPadding) {
    BitmapRecipe recipe{.width = 2, .height = 2, .pixels = {3, 4, 1, 2}, .paddingByte = 0xEE};
    writeBitmap("TWO.BMP", recipe);
    const auto bytes = readFileBytes("TWO.BMP");
    // Checks the input first: the file holds the bottom row 1, 2 before the top row 3, 4, each
    // filled up with two bytes of 0xEE, which would show in the block if padding were copied. The
    // rows begin at 14 + 40 + 256 * 4 = 1078.
    ASSERT_EQ(std::vector<std::uint8_t>(bytes.begin() + 1078, bytes.end()),
              (std::vector<std::uint8_t>{1, 2, 0xEE, 0xEE, 3, 4, 0xEE, 0xEE}));
    ASSERT_EQ(engine.build(kResource), 1);
    const auto file = readFileBytes(kResource);
    EXPECT_EQ(blockPixels(file, kHeadSize, 4), (std::vector<std::uint8_t>{3, 4, 1, 2}));
    EXPECT_EQ(blockHeader(file, kHeadSize).rowPadding, 2);
    EXPECT_EQ(file.size(), kHeadSize + 26 + 4);
}

// The stored padding depends on the width alone: 5 gives 3 and 6 gives 2, whatever bfSize claims.
// A width of 0 gives 0 even if the file pads its rows by 4, and a height of 0 leaves the padding
// as it is.
TEST_F(Builder, RowPaddingIsThePaddingToFourBytes) {
    struct Case {
        const char* label;
        BitmapRecipe recipe;
        std::uint16_t padding;
        std::size_t cut = 0; // bytes left off the end of the file
    } const cases[] = {
        {"3 x 2 exact", {.width = 3, .height = 2}, 1},
        {"7 x 5 exact", {.width = 7, .height = 5}, 1},
        {"5 x 3 exact", {.width = 5, .height = 3}, 3},
        {"bfSize counting trailing bytes",
         {.width = 6, .height = 3, .bfSize = 1078 + 8 * 3 + 6},
         2},
        {"bfSize 0", {.width = 5, .height = 3, .bfSize = 0}, 3},
        {"bfSize 0, width a multiple of 4", {.width = 8, .height = 3, .bfSize = 0}, 0},
        {"bfSize too small", {.width = 6, .height = 3, .bfSize = 1078 + 10}, 2},
        {"5 x 3, the file ending after the last row's pixels",
         {.width = 5, .height = 3, .bfSize = 1078 + 8 * 2 + 5},
         3,
         3},
        {"height 0", {.width = 5, .height = 0}, 3},
        {"width 0", {.width = 0, .height = 3}, 0},
        {"width 0 with padded rows", {.width = 0, .height = 3, .rowPadding = 4}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempWorkDir caseDir;
        BuildEngine e;
        BitmapRecipe recipe = c.recipe;
        recipe.paddingByte = 0xEE;
        std::vector<std::uint8_t> bitmap = bitmapBytes(recipe);
        // One case has a cut: 1078 + 3 * 8 bytes less 3 end exactly with the last pixel, and the
        // padding noted is still 3.
        bitmap.resize(bitmap.size() - c.cut);
        writeFileBytes("PIC.BMP", bitmap);
        ASSERT_EQ(e.build(kResource), 1);
        const auto file = readFileBytes(kResource);
        const ImageHeader h = blockHeader(file, kHeadSize);
        EXPECT_EQ(h.rowPadding, c.padding);
        EXPECT_EQ(h.pixelCount, recipe.width * static_cast<std::uint32_t>(recipe.height));
        EXPECT_EQ(h.centerX, recipe.width / 2);
        EXPECT_EQ(h.centerY, recipe.height / 2);
        EXPECT_EQ(file.size(), kHeadSize + 26 + h.pixelCount);
        EXPECT_EQ(blockPixels(file, kHeadSize, h.pixelCount), bitmapPixels(recipe));
    }
}

TEST_F(Builder, TheColourTableIsReadWhereTheBitmapPutsIt) {
    std::vector<Rgb> colours(256);
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 77};
    // Each part is divided by 4 to fit six bits: 3, 129 and 255 become 0, 32 and 63. Three
    // different results also reveal an exchange of red and blue, since a bitmap stores blue first.
    colours[7] = {.red = 3, .green = 129, .blue = 255};
    struct Case {
        const char* label;
        // The colour table follows the information header, so it starts at 14 + 40 = 54 for the
        // classic header and at 14 + 124 = 138 for V5.
        std::uint32_t biSize;
        std::uint32_t entries;
    } const cases[] = {
        {"classic", 40, 256}, {"V5 header", 124, 256}, {"16 entries", 40, 16}, {"no table", 40, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempWorkDir caseDir;
        BuildEngine e;
        const BitmapRecipe recipe{.width = 4,
                                  .height = 2,
                                  .palette = colours,
                                  .biSize = c.biSize,
                                  .colourTableEntries = c.entries};
        writeBitmap("PIC.BMP", recipe);
        ASSERT_EQ(e.build(kResource), 1);
        const auto head = decodeHead(readFileBytes(kResource));
        const Palette expected = sixBitPalette(recipe);
        EXPECT_EQ(head.palettes[0], expected);
        // Tests the expectation itself: colours that the table does not reach must be black.
        for (std::size_t i = c.entries; i < 256; ++i)
            ASSERT_EQ(expected[3 * i] | expected[3 * i + 1] | expected[3 * i + 2], 0);
        if (c.entries > 7) {
            EXPECT_EQ(head.palettes[0][21], 0);
            EXPECT_EQ(head.palettes[0][22], 32);
            EXPECT_EQ(head.palettes[0][23], 63);
        }
        EXPECT_EQ(blockPixels(readFileBytes(kResource), kHeadSize, 8), bitmapPixels(recipe));
    }
}

/// The recipe's file with `gap` bytes between the colour table and the rows, which bfOffBits
/// points to.
std::vector<std::uint8_t> bitmapWithGap(BitmapRecipe recipe, std::uint32_t gap) {
    // The regular start of the rows must be taken before bfOffBits is changed, because the filler
    // is inserted there. Changing the field alone would not move the rows.
    const std::uint32_t rows = bitmapHeader(recipe).bfOffBits;
    recipe.bfOffBits = rows + gap;
    auto bytes = bitmapBytes(recipe);
    bytes.insert(bytes.begin() + rows, gap, 0xCC);
    return bytes;
}

// Rows are read straight into their place in the block: wherever bfOffBits puts them, in
// either order, and in pictures with more rows and paddings than one read can scatter.
TEST_F(Builder, RowsLandInPlaceWhereverTheFileHasThem) {
    struct Case {
        const char* label;
        BitmapRecipe recipe;
        // Added to the usual 1078: 5000 puts the rows at 6078 and 3100 puts them at 4178, both
        // past 4096.
        std::uint32_t gap;
        // 1023 x 768 is accepted only with HiRes. Its 768 rows and 768 one-byte paddings make 1536
        // pieces for the reading to place.
        std::uint8_t hiRes;
    } const cases[] = {
        {"one byte after the colour table", {.width = 5, .height = 3, .seed = 1}, 1, 0},
        {"beyond the first 4 KiB", {.width = 5, .height = 3, .seed = 2}, 5000, 0},
        {"beyond the first 4 KiB, top-down", {.width = 6, .height = -4, .seed = 3}, 3100, 0},
        {"1023 x 768, padded", {.width = 1023, .height = 768, .seed = 4}, 0, 1},
        {"1023 x 768, padded, top-down", {.width = 1023, .height = -768, .seed = 5}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempWorkDir caseDir;
        BuildEngine e;
        e.options.hiRes = c.hiRes;
        writeFileBytes("PIC.BMP", bitmapWithGap(c.recipe, c.gap));
        ASSERT_EQ(e.build(kResource), 1);
        const auto file = readFileBytes(kResource);
        const std::size_t pixels = bitmapPixels(c.recipe).size();
        EXPECT_EQ(file.size(), kHeadSize + 26 + pixels);
        EXPECT_EQ(blockPixels(file, kHeadSize, pixels), bitmapPixels(c.recipe));
        EXPECT_EQ(decodeHead(file).palettes[0], sixBitPalette(c.recipe));
    }
}

TEST_F(Builder, HiResByteFollowsTheOption) {
    writeBitmap("BIG.BMP", {.width = 640, .height = 480});
    engine.options.hiRes = 1;
    ASSERT_EQ(engine.build(kResource), 1);
    EXPECT_EQ(readFileBytes(kResource)[19], 1);

    // Without HiRes the 640 x 480 picture is refused, yet the resource is written again with no
    // image, so the byte read below comes from the second build.
    engine.clear();
    engine.options.hiRes = 0;
    EXPECT_EQ(engine.build(kResource), 0);
    EXPECT_EQ(readFileBytes(kResource)[19], 0);
}

TEST_F(Builder, FileNamesOfEveryCaseBuildAndTheTargetIsReplacedWhole) {
    // Longer than the new resource, which takes 71702 + 30 + 35 = 71767 bytes. Had the old file
    // been written over in place, its tail would remain and the size would be wrong.
    writeFileBytes(kResource, std::vector<std::uint8_t>(300000, 0xAB));
    writeBitmap("a.bmp", {.width = 3, .height = 3});
    writeBitmap("Bb.BmP", {.width = 2, .height = 2});
    ASSERT_EQ(engine.build(kResource), 2);
    const auto file = readFileBytes(kResource);
    EXPECT_EQ(file.size(), kHeadSize + 26 + 4 + 26 + 9);
    EXPECT_EQ(nameText(decodeHead(file).rows[0].name), "Bb");
    EXPECT_EQ(nameText(decodeHead(file).rows[1].name), "a");
    EXPECT_FALSE(hasTemporaryFiles());
}

TEST_F(Builder, AResourceNamedLikeABitmapIsNotPackedIntoItself) {
    writeBitmap("PIC.BMP", {.width = 4, .height = 4});
    writeBitmap("SPRITES.BMP", {.width = 8, .height = 8});
    ASSERT_EQ(engine.build("SPRITES.BMP"), 1);
    EXPECT_EQ(nameText(engine.archive.rows[0].name), "PIC");
    // One block of 26 + 16 bytes: the target, itself a bitmap before the build, was left out of
    // the scan and then replaced.
    EXPECT_EQ(fs::file_size("SPRITES.BMP"), kHeadSize + 26 + 16);
}

TEST_F(Builder, TheBitmapsOfAnotherFolderAreBuiltAndLoggedThere) {
    fs::create_directory("art");
    const BitmapRecipe a{.width = 3, .height = 2, .seed = 9};
    writeBitmap("art/A.BMP", a);
    writeTextFile("art/B.BMP", "not a bitmap");
    writeBitmap("art/SPRITES.BMP", {.width = 8, .height = 8});
    writeBitmap("HERE.BMP", {.width = 4, .height = 4}); // in the current directory: not taken
    // No option is set here: a request logs by default, and the log goes into the folder of the
    // bitmaps.
    BuildRequest request;
    request.folder = "art";
    request.target = "art/SPRITES.BMP"; // the resource itself is never packed
    const BuildReport report = build(request, engine.bitmaps, engine.progress);
    ASSERT_EQ(report.outcome, BuildOutcome::Replaced);
    // Names are reported without the folder, while the target's path counts from the current
    // directory.
    EXPECT_EQ(report.packed, std::vector<std::string>{"A.BMP"});
    ASSERT_EQ(report.refused.size(), 1u);
    EXPECT_EQ(report.refused[0].fileName, "B.BMP");
    EXPECT_EQ(readFileText("art/pixva.log"),
              "Datei B.BMP konnte nicht eingelesen werden!\r\nDateikennung unbekannt!\r\n\r\n");
    EXPECT_FALSE(fs::exists("pixva.log"));
    const auto file = readFileBytes("art/SPRITES.BMP");
    EXPECT_EQ(file.size(), kHeadSize + 26 + 6);
    EXPECT_EQ(blockPixels(file, kHeadSize, 6), bitmapPixels(a));
    EXPECT_EQ(report.archive.path, "art/SPRITES.BMP");
}

TEST_F(Builder, ATargetThatCannotBeCreatedIsReportedAndChangesNothing) {
    engine.archive.palettes[0][0] = 17;
    writeBitmap("PIC.BMP", {});
    for (const std::string name : {"", "missing/OUT.RES"}) {
        EXPECT_EQ(engine.build(name), 0);
        EXPECT_FALSE(fs::exists("missing"));
        EXPECT_EQ(engine.lastBuild.outcome, BuildOutcome::TargetNotWritable);
    }
    // The target is tried before anything is announced, so an unusable one costs no reading of
    // bitmaps.
    EXPECT_TRUE(engine.progress.said.empty());
    EXPECT_EQ(engine.archive.palettes[0][0], 17);
    EXPECT_EQ(engine.archive.rows[0].name, makeName(" "));
}

// The first pass plans each bitmap from what the scan read of it. A bitmap that changes after
// the search listed it and before the scan reads it is judged as it is read: a refused or cut
// one is dropped, later rows move up, and the file's directory and blocks still agree.
TEST_F(Builder, BitmapsThatChangeBeforeTheScanReadsThemAreJudgedAsRead) {
    const BitmapRecipe a{.width = 3, .height = 2, .seed = 1};
    const BitmapRecipe c{.width = 5, .height = 3, .seed = 3};
    struct Change {
        const char* label;
        std::function<void()> change;
        const char* logged; // the reason in "pixva.log"; none for a file that no longer opens
        bool announced;     // taken by the scan, so announced before it is dropped
    };
    const Change changes[] = {
        {"deleted", [] { fs::remove("B.BMP"); }, nullptr, false},
        {"now 24 bit", [] { writeBitmap("B.BMP", {.width = 4, .height = 4, .biBitCount = 24}); },
         "Falsche Farbtiefe: 24 Bit!", false},
        // Shorter than the search found it: the size that counts is the one the scan reads.
        {"too short for its pixels",
         [] { writeBitmap("B.BMP", {.width = 4, .height = 4, .bfSize = 1094, .rowsWritten = 3}); },
         "Datei ist k\x81rzer als ihre Bilddaten!", false},
        {"shorter than a header", [] { writeTextFile("B.BMP", "BM"); }, "Dateikennung unbekannt!",
         false},
        // No pixels to be short of, so only the colour table tells.
        {"no pixels and a colour table cut short",
         [] {
             // Ten colours are written, so the file ends at 54 + 40 = 94 although bfOffBits puts
             // the rows at 1078. With no pixels required the scan accepts it, and the first pass
             // drops it over its table.
             writeBitmap("B.BMP",
                         {.width = 0, .height = 0, .bfOffBits = 1078, .colourTableEntries = 10});
         },
         "Farbtabelle ist unvollst\x84ndig!", true},
    };
    for (const auto& [label, change, logged, announcedB] : changes) {
        SCOPED_TRACE(label);
        TempWorkDir caseDir;
        BuildEngine e;
        e.options.logFile = 1;
        writeBitmap("A.BMP", a);
        writeBitmap("B.BMP", {.width = 4, .height = 4, .seed = 2});
        writeBitmap("C.BMP", c);
        // A.BMP's header is announced after the search has listed the files and before B.BMP is
        // read, which is the gap the change must hit. The capture refers to the table of changes,
        // which outlives the build.
        e.progress.hook = [&change = change](Stage stage, const std::string& file) {
            if (stage == Stage::ReadingHeader && file == "A.BMP")
                change();
        };
        ASSERT_EQ(e.build(kResource), 2);
        const auto file = readFileBytes(kResource);
        const auto head = decodeHead(file);
        EXPECT_EQ(head.header.imageCount, 2);
        EXPECT_EQ(nameText(head.rows[1].name), "C");
        // C takes the place B would have had, right after A's block, and its palette moves up with
        // it.
        EXPECT_EQ(head.rows[1].offset, kHeadSize + 26 + 6);
        EXPECT_EQ(head.rows[2].name, makeName(" "));
        EXPECT_EQ(head.rows[2].offset, 0u);
        EXPECT_EQ(head.palettes[1], sixBitPalette(c));
        EXPECT_EQ(file.size(), kHeadSize + 26 + 6 + 26 + 15);
        EXPECT_EQ(blockPixels(file, head.rows[1].offset, 15), bitmapPixels(c));
        EXPECT_EQ(nameText(e.archive.rows[1].name), "C");
        EXPECT_EQ(e.archive.rows[2].offset, 0u);
        std::vector<std::string> announced;
        for (const auto& m : e.progress.said)
            if (m.stage == Stage::ReadingHeader)
                announced.push_back(m.text);
        // A file that the scan refuses is not announced; one dropped only over its colour table
        // has been announced already.
        const std::vector<std::string> expected =
            announcedB ? std::vector<std::string>{"A.BMP", "B.BMP", "C.BMP"}
                       : std::vector<std::string>{"A.BMP", "C.BMP"};
        EXPECT_EQ(announced, expected);
        const std::string log = fs::exists("pixva.log") ? readFileText("pixva.log") : "";
        EXPECT_EQ(log, logged ? std::string("Datei B.BMP konnte nicht eingelesen werden!\r\n") +
                                    logged + "\r\n\r\n"
                              : std::string());
    }
}

// The scan's own refusals come first in the log, then the bitmaps the first pass dropped,
// whatever the order in which the scan met them.
TEST_F(Builder, AColourTableCutShortIsLoggedAfterTheRefusalsOfTheScan) {
    engine.options.logFile = 1;
    writeBitmap("A.BMP", {.width = 0, .height = 0, .bfOffBits = 1078, .colourTableEntries = 10});
    writeTextFile("B.BMP", "not a bitmap");
    writeBitmap("C.BMP", {.width = 2, .height = 2});
    // A.BMP needs no pixels, so it passes the scan and is dropped later. That is why its entry
    // follows B.BMP's although its name sorts first.
    ASSERT_EQ(engine.build(kResource), 1);
    EXPECT_EQ(nameText(engine.archive.rows[0].name), "C");
    EXPECT_EQ(readFileText("pixva.log"),
              "Datei B.BMP konnte nicht eingelesen werden!\r\nDateikennung unbekannt!\r\n\r\n"
              "Datei A.BMP konnte nicht eingelesen werden!\r\nFarbtabelle ist "
              "unvollst\x84ndig!\r\n\r\n");
}

// Once the head is written, a bitmap that cannot be copied as planned fails the whole build:
// an existing file of the target's name stays as it was.
TEST_F(Builder, BitmapsThatChangeDuringTheSecondPassFailTheBuild) {
    // B is read in one call with its header, in two calls without, or decoded from runs.
    struct Layout {
        const char* label;
        std::vector<std::uint8_t> bytes;
        std::uint64_t pixelsEnd; // where its last pixel (or its last row's end code) ends
    };
    const BitmapRecipe padded{.width = 5, .height = 4, .seed = 2};
    const BitmapRecipe runs{.width = 4,
                            .height = 2,
                            .biCompression = kRle8,
                            .pixelData = rle8Runs(4, 2, {1, 1, 1, 1, 2, 3, 4, 5})};
    // The end of the needed data differs from the end of the file: padded rows of 5 x 4 have their
    // last pixel end at 1078 + 3 * 8 + 5 = 1107, three bytes before the end. Cutting only those
    // three would not fail the build.
    const Layout layouts[] = {
        {"classic", bitmapBytes({.width = 4, .height = 4, .seed = 2}), 1078 + 16},
        {"padded rows", bitmapBytes(padded), 1078 + 3 * 8 + 5},
        {"rows beyond the first 4 KiB", bitmapWithGap(padded, 5000), 6078 + 3 * 8 + 5},
        // A picture of whole rows needs no end-of-bitmap code.
        {"RLE8", bitmapBytes(runs), bitmapBytes(runs).size() - 2},
    };
    for (const Layout& layout : layouts) {
        const std::pair<const char*, std::function<void()>> changes[] = {
            {"deleted", [] { fs::remove("B.BMP"); }},
            {"truncated", [] { fs::resize_file("B.BMP", 1078 + 10); }},
            {"last pixel missing", [&layout] { fs::resize_file("B.BMP", layout.pixelsEnd - 1); }},
            {"other size", [] { writeBitmap("B.BMP", {.width = 4, .height = 3}); }},
        };
        for (const auto& [label, change] : changes) {
            SCOPED_TRACE(std::string(layout.label) + ", " + label);
            TempWorkDir caseDir;
            BuildEngine e;
            const std::vector<std::uint8_t> previous(1000, 0x5A);
            writeFileBytes(kResource, previous);
            // Marks a palette in memory. A failed build must leave it alone, and A's palette must
            // not appear although A comes before the failure.
            e.archive.palettes[3][0] = 42;
            writeBitmap("A.BMP", {.width = 3, .height = 2, .seed = 1});
            writeFileBytes("B.BMP", layout.bytes);
            // When A.BMP's image is announced, B's block is already planned in the head. Unlike in
            // the first pass, B can no longer be dropped, since the stored offsets and count would
            // then disagree with the blocks.
            e.progress.hook = [&change = change](Stage stage, const std::string& file) {
                if (stage == Stage::ReadingImages && file == "A.BMP")
                    change();
            };
            EXPECT_EQ(e.build(kResource), 0);
            EXPECT_EQ(readFileBytes(kResource), previous);
            EXPECT_FALSE(hasTemporaryFiles());
            EXPECT_EQ(e.lastBuild.outcome, BuildOutcome::WriteFailed);
            EXPECT_EQ(e.archive.rows[0].name, makeName(" "));
            EXPECT_EQ(e.archive.rows[0].offset, 0u);
            EXPECT_EQ(e.archive.palettes[3][0], 42);
            EXPECT_EQ(e.archive.palettes[0], Palette{});
        }
        // Unchanged, every layout builds: the failures above are the changes'.
        TempWorkDir caseDir;
        BuildEngine e;
        writeBitmap("A.BMP", {.width = 3, .height = 2, .seed = 1});
        writeFileBytes("B.BMP", layout.bytes);
        EXPECT_EQ(e.build(kResource), 2) << layout.label;
    }
}

/// Files of this process cannot grow beyond `bytes` while it lives: a full disk.
class FileSizeLimit {
  public:
    // Beyond the limit the system sends SIGXFSZ, which by default ends the process; ignored, it
    // lets the write fail with an error that the build can report. So the signal is ignored before
    // the limit is set. Only the soft limit is lowered, so the destructor may raise it again
    // without privileges.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is lifted while the signal is still ignored, so no write can meet the limit under
    // the old handler.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

  private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST_F(Builder, AFullDiskFailsTheBuildAndKeepsTheOldFile) {
    for (int i = 0; i < 3; ++i)
        writeBitmap("P" + std::to_string(i) + ".BMP", {.width = 320, .height = 200});
    const std::vector<std::uint8_t> previous(100, 1);
    writeFileBytes(kResource, previous);
    // Declared outside the block so that the checks run after the limit is lifted.
    std::uint16_t count = 0;
    {
        // The head and the first block take 71702 + 26 + 64000 = 135728 bytes, so the limit falls
        // inside the second block, which would end at 199754.
        const FileSizeLimit limit(150000); // the head and about one image
        count = engine.build(kResource);
    }
    EXPECT_EQ(count, 0);
    EXPECT_EQ(readFileBytes(kResource), previous);
    EXPECT_FALSE(hasTemporaryFiles());
    EXPECT_EQ(engine.lastBuild.outcome, BuildOutcome::WriteFailed);
}

} // namespace
} // namespace pixva::test
