// SPDX-License-Identifier: GPL-3.0-or-later
// Export bitmap: the bytes of the file written, and what a damaged resource or a failing disk
// must never produce.

#include "resource/bitmap_export.hpp"
#include "resource/byte_codec.hpp"
#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/file_size_limit.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sys/stat.h>

namespace pixva::test {
namespace {

// Exports images from small resources made on the spot and checks the bitmap files that result
// byte by byte. A test describes its images in a ResourceFixture, use() writes it as the resource
// and hands it to the engine, and exportAt() exports one row and keeps the outcome. Tests of whole
// commands drive a BitmapExporter directly and collect the outcomes through callbacks. Refused or
// failed exports are judged by the folder: the old target keeps its content and no further file
// appears. The numbers used throughout are 54 bytes of headers plus 256 colour entries of 4 bytes,
// so pixels start at byte 1078.
constexpr const char* kResource = "test.res";

// Needs at least BmpHeader::kSize bytes in the file, since copy_n does not check the length of its
// source.
BmpHeader headerOf(const std::vector<std::uint8_t>& file) {
    std::array<std::uint8_t, BmpHeader::kSize> bytes{};
    std::copy_n(file.begin(), bytes.size(), bytes.begin());
    return BmpHeader::decode(bytes);
}

// Shared ground of the export tests: a folder of their own, the resource described and the engine
// that holds it. The expected offsets come from the same fixture that wrote the file, so a test
// changes its resource by calling use() again rather than by editing the file behind it.
class Export : public ::testing::Test {
  protected:
    // Keeps a copy of the fixture because exportImage() later asks it for the image's offset. The
    // file is written before the engine takes it, so that what the engine holds is already on the
    // disk.
    void use(const ResourceFixture& f) {
        fixture = f;
        fixture.write(kResource);
        engine.take(fixture, kResource);
    }
    /// Whether the image was written; `outcome` holds the rest.
    bool exportImage(std::size_t image) { return exportAt(fixture.offsetOf(image)); }
    // Takes a bare offset so that tests can also point at places where no image starts. The
    // namespace has to be spelled out in the call, because the member exportImage() would hide the
    // function under test.
    bool exportAt(std::uint32_t offset) {
        outcome = pixva::exportImage(engine.archive, engine.rowAt(offset));
        return outcome.result == ExportResult::Written;
    }
    /// The file `path` as it is now is the one held.
    void hold(const std::string& path) {
        // Path and stamp are set together, after the file has its final bytes; a stamp taken
        // earlier would describe other content than the export finds.
        engine.archive.path = path;
        engine.archive.stamp = pathStamp(path);
    }

    // Declared first, so the folder exists before the other members are built and goes away after
    // them.
    TempWorkDir dir;
    ResourceFixture fixture;
    FixtureEngine engine;
    ExportOutcome outcome;
};

// Width 3 and padding 1 give rows of 4 bytes, so the file has 1078 + 2 * 4 = 1086 bytes. Picture
// row 4, 5, 6 is the lower one and therefore comes first in the file.
TEST_F(Export, ThreeByTwoGivesTheRowsBottomFirstWithTheirPadding) {
    ResourceFixture f;
    FixtureImage image = patternImage("HAUS", 3, 2);
    image.pixels = {1, 2, 3, 4, 5, 6};
    image.rowPadding = 1;
    f.images = {image};
    use(f);

    ASSERT_TRUE(exportImage(0));
    const auto file = readFileBytes("HAUS.bmp");
    ASSERT_EQ(file.size(), 1086u);
    BmpHeader expected;
    // 19778 is 0x4D42, which stored low byte first reads "BM", the mark of a bitmap file.
    expected.bfType = 19778;
    expected.bfSize = 1086;
    expected.bfOffBits = 1078;
    expected.biSize = 40;
    expected.biWidth = 3;
    expected.biHeight = 2;
    expected.biPlanes = 1;
    expected.biBitCount = 8;
    // The header is compared as encoded bytes, so the fields not set above are checked too, at
    // their defaults.
    const auto header = expected.encode();
    EXPECT_TRUE(std::equal(header.begin(), header.end(), file.begin()));
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 1078, file.end()),
              (std::vector<std::uint8_t>{4, 5, 6, 0, 1, 2, 3, 0}));
    EXPECT_EQ(outcome.file, "HAUS.bmp");
}

// The length is 1078 + (width + padding) * height, with the padding taken from the resource and
// not worked out from the width: 7 x 5 with padding 2 gives rows of 9 bytes and 1078 + 45 = 1123,
// although 9 is no multiple of 4.
TEST_F(Export, FileLengthFollowsWidthPaddingAndHeight) {
    struct Case {
        std::uint16_t width, height, padding;
        std::uint32_t length;
    };
    for (const Case c : {Case{320, 200, 0, 65078}, Case{5, 3, 3, 1102}, Case{4, 1, 0, 1082},
                         Case{7, 5, 2, 1123}, Case{1, 1, 3, 1082}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " + " << c.padding);
        ResourceFixture f;
        f.images = {patternImage("BILD", c.width, c.height, 3)};
        f.images[0].rowPadding = c.padding;
        use(f);
        ASSERT_TRUE(exportImage(0));
        const auto file = readFileBytes("BILD.bmp");
        EXPECT_EQ(file.size(), c.length);
        EXPECT_EQ(headerOf(file).bfSize, c.length);
        // Row r of the picture is file row height - 1 - r; its padding is zero.
        const std::size_t stride = c.width + c.padding;
        const auto pixels = f.pixelsOf(0);
        // For 5 x 3 with padding 3 the stride is 8, so picture row 0 starts at 1078 + 2 * 8 = 1094
        // and picture row 2 at 1078.
        for (std::size_t r = 0; r < c.height; ++r) {
            const auto row =
                file.begin() + static_cast<std::ptrdiff_t>(1078 + (c.height - 1 - r) * stride);
            EXPECT_TRUE(std::equal(row, row + c.width,
                                   pixels.begin() + static_cast<std::ptrdiff_t>(r * c.width)))
                << "row " << r;
            EXPECT_TRUE(std::all_of(row + c.width, row + static_cast<std::ptrdiff_t>(stride),
                                    [](std::uint8_t b) { return b == 0; }));
        }
    }
}

// Palettes hold red, green, blue with 6 bits each, and a bitmap wants blue, green, red and a zero
// byte with 8 bits each. Each value is multiplied by 4, so 63 becomes 252 and not 255, and 32
// becomes 128.
TEST_F(Export, TheColourTableIsTheImagesSlotWidenedToEightBits) {
    ResourceFixture f;
    // Distinct palettes make a table taken from the wrong slot show up as a difference.
    f.fillDistinctPalettes();
    f.images = {patternImage("HAUS", 3, 2)};
    f.images[0].paletteNumber = 7;
    f.palettes[7][0] = 63; // red
    f.palettes[7][1] = 0;  // green
    f.palettes[7][2] = 32; // blue
    use(f);
    ASSERT_TRUE(exportImage(0));
    const auto file = readFileBytes("HAUS.bmp");
    EXPECT_EQ(std::vector<int>(file.begin() + 54, file.begin() + 58),
              (std::vector<int>{128, 0, 252, 0}));
    for (std::size_t i = 1; i < 256; ++i) {
        const std::size_t at = 54 + 4 * i;
        ASSERT_EQ(file[at], f.palettes[7][3 * i + 2] * 4) << "entry " << i;
        ASSERT_EQ(file[at + 1], f.palettes[7][3 * i + 1] * 4);
        ASSERT_EQ(file[at + 2], f.palettes[7][3 * i] * 4);
        ASSERT_EQ(file[at + 3], 0);
    }
}

// Goes the whole way from bitmap to resource and back. Pixels must survive unchanged, while
// padding, resolution and the two low bits of each colour do not.
TEST_F(Export, ABuiltBitmapComesBackRowForRow) {
    BitmapRecipe source;
    source.width = 7;
    source.height = 5;
    source.seed = 21;
    source.paddingByte = 0xEE; // the export pads with zeros whatever the source held
    for (int i = 0; i < 256; ++i)
        source.palette.push_back(
            Rgb{static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i), 255});
    writeBitmap("HAUS.bmp", source);
    // Read before the export, which writes to this very name and replaces the source.
    const auto original = readFileBytes("HAUS.bmp");
    ASSERT_EQ(engine.build(kResource), 1);

    ASSERT_EQ(pixva::exportImage(engine.archive, engine.archive.rows[0]).result,
              ExportResult::Written);
    const auto exported = readFileBytes("HAUS.bmp");
    ASSERT_EQ(exported.size(), original.size());
    const BmpHeader h = headerOf(exported);
    EXPECT_EQ(h.bfSize, original.size());
    EXPECT_EQ(h.biXPelsPerMeter, 0u); // the source's resolution is not carried over
    EXPECT_EQ(h.biSizeImage, 0u);
    for (std::size_t row = 0; row < 5; ++row) {
        // Width 7 needs one padding byte, so file rows are 8 bytes apart and the padding sits at
        // index 7.
        const auto at = static_cast<std::ptrdiff_t>(1078 + row * 8);
        EXPECT_TRUE(
            std::equal(original.begin() + at, original.begin() + at + 7, exported.begin() + at))
            << "file row " << row;
        EXPECT_EQ(exported[static_cast<std::size_t>(at) + 7], 0);
    }
    EXPECT_EQ(exported[54 + 2], 252); // red 255 of entry 0
    // Green of entry 255 is 255 in the source; 255 / 4 = 63 is stored and 63 * 4 = 252 comes back.
    EXPECT_EQ(exported[54 + 4 * 255 + 1], 252);
}

TEST_F(Export, AnExistingFileIsReplacedAndExportingTwiceGivesTheSameBytes) {
    ResourceFixture f;
    f.images = {patternImage("HAUS", 5, 4)};
    use(f);
    // Longer than the 1110 bytes of the export, so a file merely overwritten from its start would
    // keep a tail of "x" and fail the size check.
    writeTextFile("HAUS.bmp", std::string(5000, 'x'));
    ASSERT_TRUE(exportImage(0));
    const auto first = readFileBytes("HAUS.bmp");
    EXPECT_EQ(first.size(), 1078u + 8 * 4);
    ASSERT_TRUE(exportImage(0));
    EXPECT_EQ(readFileBytes("HAUS.bmp"), first);
    // The whole listing is compared, so a temporary file left behind by either export would be
    // noticed.
    EXPECT_EQ(filesIn("."), (std::vector<std::string>{"HAUS.bmp", kResource}));
}

// The existing spelling wins over the one made from the image name, and the outcome reports the
// name really used. Otherwise a case-sensitive file system would end up with two files for one DOS
// name.
TEST_F(Export, AFileOfTheNameInOtherLetterCaseIsTheOneReplaced) {
    ResourceFixture f;
    f.images = {patternImage("HAUS", 5, 4)};
    use(f);
    writeTextFile("haus.BMP", std::string(5000, 'x'));
    ASSERT_TRUE(exportImage(0));
    EXPECT_EQ(filesIn("."), (std::vector<std::string>{"haus.BMP", kResource}));
    EXPECT_EQ(readFileBytes("haus.BMP").size(), 1078u + 8 * 4);
    EXPECT_EQ(outcome.file, "haus.BMP");
}

TEST_F(Export, OneCommandFindsTheFilesItWroteItself) {
    // Two images whose names differ in letter case: the second replaces the file the first
    // wrote, as it would in two commands, and no second spelling appears.
    ResourceFixture f;
    f.images = {patternImage("baum", 3, 2, 1), patternImage("BAUM", 5, 4, 2)};
    use(f);
    // A bystander with another name, which must stay in the listing as it is.
    writeTextFile("Haus.BMP", "old");
    std::vector<ExportResult> results;
    BitmapExporter exporter(engine.archive);
    for (std::size_t image : {0, 1})
        exporter.exportImage(engine.archive.rows[image],
                             [&](const ExportOutcome& o) { results.push_back(o.result); });
    // Outcomes may be reported later than the call they belong to, so the results are only looked
    // at after finish().
    exporter.finish();
    ASSERT_EQ(results, (std::vector<ExportResult>{ExportResult::Written, ExportResult::Written}));
    EXPECT_EQ(filesIn("."), (std::vector<std::string>{"Haus.BMP", "baum.bmp", kResource}));
    // Width 5 belongs to the second image, which shows that the later one replaced the earlier one
    // of width 3.
    EXPECT_EQ(headerOf(readFileBytes("baum.bmp")).biWidth, 5);
}

TEST_F(Export, ImagesOfChangingSizeInOneCommandGiveTheBytesOfSingleExports) {
    // Each image's header is read together with as many pixels as the image before had: more,
    // fewer or as many as it has itself.
    struct Size {
        std::uint16_t width, height, padding;
    };
    // The order matters: small to large, large to small, the same size twice in a row, and 64 x 48
    // followed by 64 x 49, where the second needs just one row more than the first.
    const Size sizes[] = {{3, 2, 1}, {320, 200, 0}, {5, 3, 3},   {320, 200, 0}, {320, 200, 0},
                          {1, 1, 3}, {7, 5, 2},     {64, 48, 0}, {64, 49, 0}};
    ResourceFixture f;
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        f.images.push_back(patternImage("B" + std::to_string(i), sizes[i].width, sizes[i].height,
                                        static_cast<std::uint8_t>(i)));
        f.images.back().rowPadding = sizes[i].padding;
    }
    use(f);
    for (const bool png : {false, true}) {
        SCOPED_TRACE(png ? "png" : "bmp");
        ExportChoices choices;
        choices.png = png;
        const auto fileOf = [&](std::size_t i) {
            return "B" + std::to_string(i) + (png ? ".png" : ".bmp");
        };
        std::vector<std::vector<std::uint8_t>> alone;
        for (std::size_t i = 0; i < std::size(sizes); ++i) {
            ASSERT_EQ(pixva::exportImage(engine.archive, engine.archive.rows[i], choices).result,
                      ExportResult::Written);
            alone.push_back(readFileBytes(fileOf(i)));
            // Removed so that the batch below has to create the file itself; a leftover of the
            // single export would match even if the batch wrote nothing.
            std::filesystem::remove(fileOf(i));
        }
        {
            // No finish() here: the exporter goes out of scope before the files are read, and
            // leaving the scope must complete them just as well.
            BitmapExporter exporter(engine.archive, choices);
            for (std::size_t i = 0; i < std::size(sizes); ++i)
                exporter.exportImage(engine.archive.rows[i], {});
        }
        for (std::size_t i = 0; i < std::size(sizes); ++i)
            EXPECT_EQ(readFileBytes(fileOf(i)), alone[i]) << fileOf(i);
    }
    // The single export gives what the bitmap layout says.
    const auto file = readFileBytes("B6.bmp");
    // B6.bmp is still there from the batch of the first round, as the png round touches only .png
    // files. It has 5 rows of 7 + 2 bytes, and picture row 0 is the last one, at 1078 + 4 * 9 =
    // 1114.
    ASSERT_EQ(file.size(), 1078u + 9 * 5);
    const auto pixels = f.pixelsOf(6);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + 7, file.begin() + 1078 + 4 * 9));
}

// Here the target of the export is the resource being read. Replacing it would destroy the
// archive, so the export has to refuse, also when only the letter case differs.
TEST_F(Export, AResourceNamedLikeTheBitmapOfItsImageStays) {
    ResourceFixture f;
    f.images = {patternImage("HAUS", 5, 4)};
    fixture = f;
    for (const char* resource : {"HAUS.bmp", "haus.BMP"}) {
        SCOPED_TRACE(resource);
        // Both spellings are cleared so that the second round does not find the resource of the
        // first.
        for (const char* other : {"HAUS.bmp", "haus.BMP"})
            std::filesystem::remove(other);
        fixture.write(resource);
        engine.take(fixture, resource);
        EXPECT_FALSE(exportImage(0));
        EXPECT_EQ(readFileBytes(resource), fixture.bytes());
        EXPECT_EQ(filesIn("."), std::vector<std::string>{resource});
    }
}

// Replacing a file by renaming another over it needs write permission for the folder only, so the
// file's own mode has to be respected deliberately.
TEST_F(Export, AReadOnlyTargetStays) {
    ResourceFixture f;
    f.images = {patternImage("HAUS", 5, 4)};
    use(f);
    writeTextFile("HAUS.bmp", "old");
    ::chmod("HAUS.bmp", 0444);
    EXPECT_FALSE(exportImage(0));
    EXPECT_EQ(readFileText("HAUS.bmp"), "old");
    EXPECT_EQ(filesIn("."), (std::vector<std::string>{"HAUS.bmp", kResource}));
}

// Each case breaks one thing in an otherwise plain 5 x 4 image of 20 pixels. An earlier export
// lies ready as the target, so a refusal that comes only after the target was opened for writing
// would show as lost content.
TEST_F(Export, ADamagedRowWritesNoBitmap) {
    struct Case {
        const char* what;
        std::uint32_t offset;
        std::int64_t pixelCount = -1;
        std::uint16_t palette = 0;
        std::size_t cut = 0; // bytes cut off the end of the file
        std::uint16_t rowPadding = 1;
        std::uint16_t width = 5;
        std::uint16_t height = 4;
    };
    // Limits are tested right at their edge where possible: 19 and 21 pixels around the right 20,
    // and padding 4 where 3 is still exported. A cut of 20 + 10 bytes removes all pixels and the
    // last 10 bytes of the image header.
    const Case cases[] = {
        {"offset 0", 0},
        {"offset inside the directory", 22},
        {"offset inside the palettes", kPaletteBankOffset + 5},
        {"offset one before the first block", kHeadSize - 1},
        {"offset past the end", 200000},
        {"pixel count above width x height", kHeadSize, 21},
        {"pixel count below width x height", kHeadSize, 19},
        {"palette number 10", kHeadSize, -1, 10},
        {"palette number 65535", kHeadSize, -1, 65535},
        {"block cut by the end of the file", kHeadSize, -1, 0, 1},
        {"header cut by the end of the file", kHeadSize, -1, 0, 20 + 10},
        {"row padding 4", kHeadSize, -1, 0, 0, 4},
        {"row padding 65535", kHeadSize, -1, 0, 0, 65535},
        // No pixels but 65535 rows of 65535 padding bytes: 4 GiB written from 26 bytes.
        {"no pixels, huge padding", kHeadSize, -1, 0, 0, 65535, 0, 65535},
        {"one column, huge padding", kHeadSize, -1, 0, 0, 65535, 1, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResourceFixture f;
        f.images = {patternImage("HAUS", c.width, c.height)};
        f.images[0].pixelCountOverride = c.pixelCount;
        f.images[0].paletteNumber = c.palette;
        f.images[0].rowPadding = c.rowPadding;
        auto bytes = f.bytes();
        bytes.resize(bytes.size() - c.cut);
        writeFileBytes(kResource, bytes);
        // Used in place of use(), which would write the undamaged fixture; the stamp then belongs
        // to the damaged bytes.
        hold(kResource);
        writeTextFile("HAUS.bmp", "exported before");
        EXPECT_FALSE(exportAt(c.offset));
        EXPECT_EQ(readFileText("HAUS.bmp"), "exported before");
        EXPECT_EQ(readFileBytes(kResource), bytes);
        EXPECT_EQ(filesIn("."), (std::vector<std::string>{"HAUS.bmp", kResource}));
    }
}

TEST_F(Export, ANameThatIsNoPlainFileNameIsRefused) {
    // Working one folder down keeps "../OUT" inside the temporary folder, where the listing of the
    // parent can reveal it.
    std::filesystem::create_directory("work");
    ScopedChdir inner("work");
    for (const char* name : {"../OUT", "a/b", "..", ".", "", "A\\B", "X\x1b", "\x7f"}) {
        SCOPED_TRACE(name);
        ResourceFixture f;
        f.images = {patternImage(name, 3, 2)};
        use(f);
        EXPECT_FALSE(exportImage(0));
        EXPECT_EQ(filesIn("."), std::vector<std::string>{kResource});
        EXPECT_EQ(filesIn(".."), std::vector<std::string>{"work"});
    }
    // Letters outside ASCII, blanks and dots inside a name are plain.
    for (const char* name : {"H\x8eUS", "A B", "A.B", "-X"}) {
        SCOPED_TRACE(name);
        ResourceFixture f;
        f.images = {patternImage(name, 3, 2)};
        use(f);
        EXPECT_TRUE(exportImage(0));
        EXPECT_TRUE(std::filesystem::exists(std::string(name) + ".bmp"));
    }
}

// The image needs 65078 bytes and the limit allows 4096, so the write breaks off midway. The old
// file must survive, which means the new one cannot be written straight over it.
TEST_F(Export, AFullDiskLeavesNoHalfWrittenBitmap) {
    ResourceFixture f;
    f.images = {patternImage("HAUS", 320, 200)};
    use(f);
    writeTextFile("HAUS.bmp", "exported before");

    // A file size limit makes the write fail as a full disk would.
    bool result = true;
    {
        const FileSizeLimit limit(4096);
        // Without a working limit the export would succeed and the test would say nothing about
        // failing writes.
        ASSERT_TRUE(limit.active());
        result = exportImage(0);
    }

    EXPECT_FALSE(result);
    EXPECT_EQ(readFileText("HAUS.bmp"), "exported before");
    EXPECT_EQ(filesIn("."), (std::vector<std::string>{"HAUS.bmp", kResource}));
    // Nothing claims an export that did not reach the disk.
    EXPECT_EQ(outcome.result, ExportResult::Failed);
}

TEST_F(Export, ManyImagesAreEachReportedOnceAndOnlyWithTheirFileOnTheDisk) {
    // More images than the batch holds open, a read-only target and one too large for the disk
    // among them: exactly those two fail, and no other image's outcome is touched.
    constexpr std::size_t kImages = 300, kReadOnly = 150, kTooLarge = 200;
    // The ordinary images come to 1078 + 4 * 2 = 1086 bytes and fit under the limit of 4096; only
    // the one swapped in below, with 65078 bytes, does not.
    ResourceFixture f = numberedImages(kImages);
    f.images[kTooLarge] = patternImage("IMG200", 320, 200);
    use(f);
    const auto fileOf = [](std::size_t i) { return "IMG" + std::to_string(i) + ".bmp"; };
    writeTextFile(fileOf(kReadOnly), "old");
    ::chmod(fileOf(kReadOnly).c_str(), 0444);
    writeTextFile(fileOf(kTooLarge), "old");

    // Empty means not yet reported, which lets the callback notice a second report and the final
    // comparison notice a missing one. Declared outside the exporter's scope because the callbacks
    // refer to it until the last outcome is in.
    std::vector<std::optional<ExportResult>> results(kImages);
    std::size_t written = 0;
    {
        const FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active());
        BitmapExporter exporter(engine.archive);
        for (std::size_t i = 0; i < kImages; ++i) {
            // The index is captured by value, as a callback may run after the loop has moved on to
            // other images.
            exporter.exportImage(engine.archive.rows[i], [&, i](const ExportOutcome& reported) {
                EXPECT_FALSE(results[i]) << "image " << i << " reported twice";
                results[i] = reported.result;
                if (reported.result != ExportResult::Written)
                    return;
                // Reported with the file complete under its name.
                ++written;
                EXPECT_EQ(std::filesystem::file_size(fileOf(i)), 1078u + 4 * 2) << i;
                EXPECT_EQ(reported.file, fileOf(i));
            });
        }
        exporter.finish();
    }
    std::vector<std::string> expectedFiles{kResource};
    for (std::size_t i = 0; i < kImages; ++i) {
        const bool fails = i == kReadOnly || i == kTooLarge;
        EXPECT_EQ(results[i], fails ? ExportResult::Failed : ExportResult::Written) << i;
        expectedFiles.push_back(fileOf(i));
    }
    // Sorted as text, where IMG10 comes before IMG2, to match the order of the folder listing.
    std::sort(expectedFiles.begin(), expectedFiles.end());
    EXPECT_EQ(filesIn("."), expectedFiles);
    EXPECT_EQ(readFileText(fileOf(kReadOnly)), "old");
    EXPECT_EQ(readFileText(fileOf(kTooLarge)), "old");
    EXPECT_EQ(written, kImages - 2);
}

// A resource that cannot be opened must fail before a target is created, so the folder stays
// empty.
TEST_F(Export, AMissingResourceCreatesNothing) {
    engine.archive.path = "missing.res";
    EXPECT_FALSE(exportAt(kHeadSize));
    EXPECT_TRUE(filesIn(".").empty());
}

} // namespace
} // namespace pixva::test
