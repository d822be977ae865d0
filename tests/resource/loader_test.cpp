// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a resource's head and reading single image headers, from sound and damaged files.

#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include "platform/files/file_stream.hpp"
#include "resource/archive.hpp"
#include "resource/bitmap_check.hpp"
#include "resource/image_block.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;
// Writes a small resource into a temporary folder, alters single bytes or the length of the file,
// and checks what loadArchive makes of it. The archive it yields then feeds panelHeader, which
// goes back to the file for one block and so depends on path and stamp still matching. The last
// test needs no archive: it sets BlockHeaderReader against readImageBlockAt, whose result for the
// same offset is the measure.
constexpr const char* kResource = "LOAD.RES";

class Loader : public ::testing::Test {
  protected:
    Loader() {
        fixture.images = {patternImage("HAUS", 3, 2), patternImage("BAUM", 7, 5, 9),
                          patternImage("MAUS", 16, 16, 4)};
        fixture.fillDistinctPalettes();
        fixture.write(kResource);
    }

    // Rewrites the whole file with the bytes from `at` on replaced. The range has to lie inside
    // the file, as std::copy overwrites and does not lengthen the vector. Tests load the archive
    // after patching, not before.
    void patch(std::size_t at, std::initializer_list<std::uint8_t> bytes) {
        auto file = readFileBytes(kResource);
        std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
        writeFileBytes(kResource, file);
    }

    // Declared first because members are built in this order: the folder has to be there before
    // the constructor writes kResource, which is a relative name.
    TempWorkDir dir;
    ResourceFixture fixture;
};

TEST_F(Loader, TakesOverDirectoryPalettesCountAndTheFile) {
    const LoadReport loaded = loadArchive(kResource);
    ASSERT_EQ(loaded.fault, LoadFault::None);
    const Archive& archive = loaded.archive;
    EXPECT_EQ(archive.imageCount, 3);
    NameTable expected{};
    fixture.fillNameTable(expected);
    for (std::size_t row = 0; row < kDirectoryRows; ++row) {
        // ASSERT stops at the first row that differs, where EXPECT could print a failure for each
        // of the 4000 rows.
        ASSERT_EQ(archive.rows[row].name, expected[row].name) << row;
        ASSERT_EQ(archive.rows[row].offset, expected[row].offset) << row;
    }
    EXPECT_EQ(archive.palettes, fixture.palettes);
    EXPECT_EQ(archive.hiRes, 0);
    EXPECT_EQ(archive.path, kResource);
    EXPECT_EQ(archive.stamp, pathStamp(kResource));
}

TEST_F(Loader, AllRowsAreReadWhateverTheCountAndRecordNumbersDoNotMatter) {
    // Row 3999 is the last one. A row has 16 bytes: two of record number, ten of name and four of
    // offset, low byte first, so 44 33 22 11 reads as 0x11223344. The count stays 3, which shows
    // that it does not limit the rows read.
    const std::size_t last = kDirectoryOffset + 16 * 3999;
    patch(last, {0, 0, 'L', 'A', 'S', 'T', 0, 'x', 'y', 'z', 0, 0, 0x44, 0x33, 0x22, 0x11});
    for (std::size_t row = 0; row < 3; ++row)
        patch(kDirectoryOffset + 16 * row, {0xFF, 0xFF});
    const Archive archive = loadArchive(kResource).archive;
    EXPECT_EQ(archive.imageCount, 3);
    EXPECT_EQ(nameText(archive.rows[0].name), "HAUS");
    EXPECT_EQ(archive.rows[2].offset, fixture.offsetOf(2));
    // All ten name bytes are copied, also those after the zero.
    EXPECT_EQ(archive.rows[3999].name, (Name{'L', 'A', 'S', 'T', 0, 'x', 'y', 'z', 0, 0}));
    EXPECT_EQ(archive.rows[3999].offset, 0x11223344u);
}

TEST_F(Loader, OnlyTheExactIdentificationLoads) {
    struct Case {
        const char* label;
        // 18 characters of text and the closing zero. The explicit length and the appended '\0'
        // keep that zero inside the string, so the copy below writes it too.
        std::string first19;
    } const cases[] = {
        {"other letter case", std::string("pixelvaultmaker220", 18) + '\0'},
        {"no zero after the text", "PixelVaultMaker220X"},
        {"other version", std::string("PixelVaultMaker221", 18) + '\0'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fixture.write(kResource);
        auto file = readFileBytes(kResource);
        std::copy(c.first19.begin(), c.first19.end(), file.begin());
        writeFileBytes(kResource, file);
        const LoadReport loaded = loadArchive(kResource);
        EXPECT_EQ(loaded.fault, LoadFault::NotArchive);
        // A refused file gives an archive that holds nothing, not one filled in part.
        EXPECT_FALSE(loaded.archive.held());
        EXPECT_EQ(loaded.archive.imageCount, 0);
    }
}

TEST_F(Loader, AMissingFileCannotBeOpened) {
    EXPECT_EQ(loadArchive("NOSUCH.RES").fault, LoadFault::CannotOpen);
    EXPECT_EQ(loadArchive("").fault, LoadFault::CannotOpen);
}

TEST_F(Loader, TheHiResByteIsOnOnlyForOne) {
    struct Case {
        std::uint8_t stored;
        std::uint8_t taken;
    } const cases[] = {{1, 1}, {0, 0}, {2, 0}, {0xFF, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.stored));
        // The byte right after the 19 of the identification. Values such as 2 or 0xFF count as
        // off, so hiRes is 0 or 1 and picks one of two sets of limits.
        patch(19, {c.stored});
        const Archive archive = loadArchive(kResource).archive;
        EXPECT_EQ(archive.imageCount, 3);
        EXPECT_EQ(archive.hiRes, c.taken);
        EXPECT_EQ(sizeLimitsFor(archive.hiRes), c.taken == 1 ? kHiResLimits : kLowResLimits);
    }
}

TEST_F(Loader, ADamagedCountNeverGoesBeyondTheDirectory) {
    struct Case {
        std::uint16_t stored;
        std::uint16_t loaded;
    } const cases[] = {{4000, 4000}, {4001, 4000}, {65535, 4000}, {0, 0}};
    for (const Case& c : cases) {
        // The count is stored low byte first: 4001 is 0x0FA1 and goes in as A1 0F. Larger counts
        // are cut to 4000, so a loop up to imageCount stays inside the rows.
        patch(20, {static_cast<std::uint8_t>(c.stored), static_cast<std::uint8_t>(c.stored >> 8)});
        EXPECT_EQ(loadArchive(kResource).archive.imageCount, c.loaded) << c.stored;
    }
    // A count of 0 still reads the directory.
    EXPECT_EQ(nameText(loadArchive(kResource).archive.rows[1].name), "BAUM");
}

TEST_F(Loader, AShortFileLeavesWhatItDoesNotCoverBlank) {
    // Rows 0 and 1 complete, row 2 cut inside its name.
    fs::resize_file(kResource, kDirectoryOffset + 16 * 2 + 2 + 3);
    // A short file is no fault. Row 2 keeps its record number and three letters, which gives "MAU"
    // and offset 0, while the count lies before the cut and is still 3.
    const LoadReport loaded = loadArchive(kResource);
    ASSERT_EQ(loaded.fault, LoadFault::None);
    const Archive& archive = loaded.archive;
    EXPECT_EQ(archive.imageCount, 3);
    EXPECT_EQ(nameText(archive.rows[1].name), "BAUM");
    EXPECT_EQ(nameText(archive.rows[2].name), "MAU");
    EXPECT_EQ(archive.rows[2].offset, 0u);
    EXPECT_EQ(archive.rows[3].name, makeName(" "));
    EXPECT_EQ(archive.palettes, PaletteBank{});
}

TEST_F(Loader, ThePanelShowsABlockOnlyWhileTheFileIsTheOneLoaded) {
    const Archive archive = loadArchive(kResource).archive;
    // Row 1 is the 7 x 5 picture: 7 / 2 = 3 and 5 / 2 = 2 give its centre, and one byte of padding
    // brings a row of 7 to 8.
    const ImageHeader baum = panelHeader(archive, archive.rows[1]);
    EXPECT_EQ(nameText(baum.name), "BAUM");
    EXPECT_EQ(baum.width, 7);
    EXPECT_EQ(baum.height, 5);
    EXPECT_EQ(baum.pixelCount, 35u);
    EXPECT_EQ(baum.centerX, 3);
    EXPECT_EQ(baum.centerY, 2);
    EXPECT_EQ(baum.rowPadding, 1);

    const auto zero = ImageHeader{}.encode();
    // An empty row, a file gone, a block no reader may use: all zeros.
    EXPECT_EQ(panelHeader(archive, NameRow{}).encode(), zero);
    Archive gone = archive;
    gone.path = "NOSUCH.RES";
    EXPECT_EQ(panelHeader(gone, archive.rows[1]).encode(), zero);
    auto bytes = readFileBytes(kResource);
    // A width of 7 needs one byte of padding, so 4 contradicts it. Block 0 is left alone and still
    // has to be shown.
    bytes[fixture.offsetOf(1) + 24] = 4; // row padding
    writeFileBytes(kResource, bytes);
    // The write changed the file, so it is loaded anew. With the old archive the zeros would come
    // from the outdated load and say nothing about the damaged block.
    const Archive damaged = loadArchive(kResource).archive;
    EXPECT_NE(panelHeader(damaged, damaged.rows[0]).width, 0);
    EXPECT_EQ(panelHeader(damaged, damaged.rows[1]).encode(), zero);
    // The file written after the load: nothing of it is shown as the loaded one.
    EXPECT_EQ(panelHeader(archive, archive.rows[0]).encode(), zero);
}

TEST(BlockHeaderReader, ReadsWhatOneReadPerHeaderReads) {
    // Small blocks in a run longer than one window, broken by a large block, and a file whose
    // last block is cut; visited in file order, backwards, and at offsets no row holds.
    TempWorkDir dir;
    ResourceFixture fixture;
    for (std::size_t i = 0; i < 1200; ++i)
        fixture.images.push_back(patternImage("S" + std::to_string(i), 10, 10));
    fixture.images[900] = patternImage("BIG", 100, 50);
    fixture.write(kResource);
    const std::uint64_t cut = fs::file_size(kResource) - 50;
    fs::resize_file(kResource, cut);

    // Each turn adds the size of one block to get the offset of the next, so the loop ends one
    // image early: 1200 images give 1200 offsets.
    std::vector<std::uint32_t> offsets{kHeadSize};
    for (std::size_t i = 0; i + 1 < fixture.images.size(); ++i)
        offsets.push_back(static_cast<std::uint32_t>(offsets.back() + ImageHeader::kSize +
                                                     fixture.pixelsOf(i).size()));
    std::vector<std::uint32_t> visits(offsets);
    visits.insert(visits.end(), offsets.rbegin(), offsets.rend());
    // Every 97th block is asked for five bytes into its header and then at its start, so a good
    // read has to follow a misplaced one.
    for (std::size_t i = 0; i < offsets.size(); i += 97)
        visits.insert(visits.end(), {offsets[i] + 5, offsets[i]});
    // The first two offsets lie in the head, the next two leave 26 and 10 bytes before the end.
    // Going back to offsets[0] asks for a sound block after those.
    visits.insert(visits.end(), {0, kHeadSize - 1, static_cast<std::uint32_t>(cut - 26),
                                 static_cast<std::uint32_t>(cut - 10), offsets[0]});

    for (const PaletteUse use :
         {PaletteUse::AsStored, PaletteUse::WholeField, PaletteUse::LowByte}) {
        // File and reader are new for each palette use, but one reader serves all visits of a
        // round, so whatever it keeps from earlier reads is tested by the later ones.
        FileStream file(kResource, "rb");
        BlockHeaderReader headers(file, cut);
        for (const std::uint32_t offset : visits) {
            SCOPED_TRACE(offset);
            const ImageBlock expected = readImageBlockAt(file, cut, offset, use);
            const ImageBlock read = headers.read(offset, use);
            EXPECT_EQ(read.fault, expected.fault);
            EXPECT_EQ(read.header.encode(), expected.header.encode());
        }
    }
}

} // namespace
} // namespace pixva::test
