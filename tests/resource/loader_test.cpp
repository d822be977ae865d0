// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a resource's head and reading single image headers, from sound and damaged files.

#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include "platform/files/file_stream.hpp"
#include "resource/image_block.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;
constexpr const char* kResource = "LOAD.RES";

class Loader : public ::testing::Test {
  protected:
    Loader() {
        fixture.images = {patternImage("HAUS", 3, 2), patternImage("BAUM", 7, 5, 9),
                          patternImage("MAUS", 16, 16, 4)};
        fixture.fillDistinctPalettes();
        fixture.write(kResource);
        engine.store.applySizeLimits();
    }

    /// Puts recognisable values everywhere a load may write.
    void fillWithMarkers() {
        for (auto& row : engine.names) {
            row.name = makeName("OLD");
            row.offset = 12345;
        }
        for (auto& p : engine.store.paletteBank)
            p.fill(7);
        engine.options.hiRes = 1;
        engine.store.applySizeLimits();
    }

    void patch(std::size_t at, std::initializer_list<std::uint8_t> bytes) {
        auto file = readFileBytes(kResource);
        std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
        writeFileBytes(kResource, file);
    }

    TempWorkDir dir;
    ResourceFixture fixture;
    FixtureStore engine;
};

TEST_F(Loader, TakesOverDirectoryPalettesAndCount) {
    fillWithMarkers();
    EXPECT_EQ(engine.store.loadResource(kResource), 3);
    NameTable expected{};
    fixture.fillNameTable(expected);
    for (std::size_t row = 0; row < kDirectoryRows; ++row) {
        ASSERT_EQ(engine.names[row].name, expected[row].name) << row;
        ASSERT_EQ(engine.names[row].offset, expected[row].offset) << row;
    }
    EXPECT_EQ(engine.store.paletteBank, fixture.palettes);
    EXPECT_EQ(engine.options.hiRes, 0);
    EXPECT_EQ(engine.store.maxWidth(), 320u);
    EXPECT_EQ(engine.store.maxHeight(), 200u);
    EXPECT_EQ(engine.feedback.beeps, 0);
}

TEST_F(Loader, AllRowsAreReadWhateverTheCountAndRecordNumbersDoNotMatter) {
    const std::size_t last = kDirectoryOffset + 16 * 3999;
    patch(last, {0, 0, 'L', 'A', 'S', 'T', 0, 'x', 'y', 'z', 0, 0, 0x44, 0x33, 0x22, 0x11});
    for (std::size_t row = 0; row < 3; ++row)
        patch(kDirectoryOffset + 16 * row, {0xFF, 0xFF});
    EXPECT_EQ(engine.store.loadResource(kResource), 3);
    EXPECT_EQ(nameText(engine.names[0].name), "HAUS");
    EXPECT_EQ(engine.names[2].offset, fixture.offsetOf(2));
    // All ten name bytes are copied, also those after the zero.
    EXPECT_EQ(engine.names[3999].name, (Name{'L', 'A', 'S', 'T', 0, 'x', 'y', 'z', 0, 0}));
    EXPECT_EQ(engine.names[3999].offset, 0x11223344u);
}

TEST_F(Loader, OnlyTheExactIdentificationLoads) {
    struct Case {
        const char* label;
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
        fillWithMarkers();
        EXPECT_EQ(engine.store.loadResource(kResource), 0);
        EXPECT_EQ(engine.names[0].name, makeName("OLD"));
        EXPECT_EQ(engine.names[0].offset, 12345u);
        EXPECT_EQ(engine.store.paletteBank[0][0], 7);
        EXPECT_EQ(engine.options.hiRes, 1);
        EXPECT_EQ(engine.store.maxWidth(), 1024u);
        EXPECT_EQ(engine.feedback.beeps, 0);
    }
}

TEST_F(Loader, AMissingFileBeeps) {
    EXPECT_EQ(engine.store.loadResource("NOSUCH.RES"), 0);
    EXPECT_EQ(engine.feedback.beeps, 1);
    EXPECT_EQ(engine.store.loadResource(""), 0);
    EXPECT_EQ(engine.feedback.beeps, 2);
}

TEST_F(Loader, TheHiResByteSetsOptionAndLimits) {
    struct Case {
        std::uint8_t stored;
        std::uint8_t before;
        std::uint8_t taken; // the option afterwards
        std::uint32_t width;
        std::uint32_t height;
    } const cases[] = {
        {1, 0, 1, 1024, 768}, {0, 1, 0, 320, 200}, {2, 1, 0, 320, 200}, {0xFF, 0, 0, 320, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.stored));
        patch(19, {c.stored});
        engine.options.hiRes = c.before;
        engine.store.applySizeLimits();
        EXPECT_EQ(engine.store.loadResource(kResource), 3);
        EXPECT_EQ(engine.options.hiRes, c.taken);
        EXPECT_EQ(engine.store.maxWidth(), c.width);
        EXPECT_EQ(engine.store.maxHeight(), c.height);
    }
}

TEST_F(Loader, ADamagedCountNeverGoesBeyondTheDirectory) {
    struct Case {
        std::uint16_t stored;
        std::uint16_t loaded;
    } const cases[] = {{4000, 4000}, {4001, 4000}, {65535, 4000}, {0, 0}};
    for (const Case& c : cases) {
        patch(20, {static_cast<std::uint8_t>(c.stored), static_cast<std::uint8_t>(c.stored >> 8)});
        EXPECT_EQ(engine.store.loadResource(kResource), c.loaded) << c.stored;
    }
    // A count of 0 still takes the directory over.
    EXPECT_EQ(nameText(engine.names[1].name), "BAUM");
}

TEST_F(Loader, AShortFileLeavesWhatItDoesNotCover) {
    fillWithMarkers();
    // Rows 0 and 1 complete, row 2 cut inside its name.
    fs::resize_file(kResource, kDirectoryOffset + 16 * 2 + 2 + 3);
    EXPECT_EQ(engine.store.loadResource(kResource), 3);
    EXPECT_EQ(nameText(engine.names[1].name), "BAUM");
    EXPECT_EQ(nameText(engine.names[2].name), "MAU");
    EXPECT_EQ(engine.names[2].offset, 12345u);
    EXPECT_EQ(engine.names[3].name, makeName("OLD"));
    EXPECT_EQ(engine.store.paletteBank[0][0], 7);
    EXPECT_EQ(engine.options.hiRes, 0);
}

TEST_F(Loader, ReadImageHeaderReadsOrClears) {
    ImageHeader& buffer = engine.store.imageHeader;
    EXPECT_TRUE(engine.store.readImageHeader(kResource, fixture.offsetOf(1)));
    EXPECT_EQ(nameText(buffer.name), "BAUM");
    EXPECT_EQ(buffer.width, 7);
    EXPECT_EQ(buffer.height, 5);
    EXPECT_EQ(buffer.pixelCount, 35u);
    EXPECT_EQ(buffer.centerX, 3);
    EXPECT_EQ(buffer.centerY, 2);
    EXPECT_EQ(buffer.rowPadding, 1);

    // Offset 0 empties all but the row padding, and only when the file opens.
    EXPECT_FALSE(engine.store.readImageHeader("NOSUCH.RES", 0));
    EXPECT_EQ(nameText(buffer.name), "BAUM");
    EXPECT_TRUE(engine.store.readImageHeader(kResource, 0));
    EXPECT_EQ(buffer.name, Name{});
    EXPECT_EQ(buffer.paletteNumber, 0);
    EXPECT_EQ(buffer.pixelCount, 0u);
    EXPECT_EQ(buffer.width, 0);
    EXPECT_EQ(buffer.height, 0);
    EXPECT_EQ(buffer.centerX, 0);
    EXPECT_EQ(buffer.centerY, 0);
    EXPECT_EQ(buffer.rowPadding, 1);
    EXPECT_EQ(engine.feedback.beeps, 0);

    // A block no reader may use shows as an empty row in the info panel.
    auto bytes = readFileBytes(kResource);
    bytes[fixture.offsetOf(1) + 24] = 4; // row padding
    writeFileBytes(kResource, bytes);
    ASSERT_TRUE(engine.store.readImageHeader(kResource, fixture.offsetOf(0)));
    ASSERT_NE(buffer.width, 0);
    EXPECT_TRUE(engine.store.readImageHeader(kResource, fixture.offsetOf(1)));
    EXPECT_EQ(buffer.name, Name{});
    EXPECT_EQ(buffer.width, 0);
    EXPECT_EQ(buffer.pixelCount, 0u);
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

    std::vector<std::uint32_t> offsets{kHeadSize};
    for (std::size_t i = 0; i + 1 < fixture.images.size(); ++i)
        offsets.push_back(static_cast<std::uint32_t>(offsets.back() + ImageHeader::kSize +
                                                     fixture.pixelsOf(i).size()));
    std::vector<std::uint32_t> visits(offsets);
    visits.insert(visits.end(), offsets.rbegin(), offsets.rend());
    for (std::size_t i = 0; i < offsets.size(); i += 97)
        visits.insert(visits.end(), {offsets[i] + 5, offsets[i]});
    visits.insert(visits.end(), {0, kHeadSize - 1, static_cast<std::uint32_t>(cut - 26),
                                 static_cast<std::uint32_t>(cut - 10), offsets[0]});

    for (const PaletteUse use :
         {PaletteUse::AsStored, PaletteUse::WholeField, PaletteUse::LowByte}) {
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
