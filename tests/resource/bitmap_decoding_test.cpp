// SPDX-License-Identifier: GPL-3.0-or-later
// The bitmaps today's tools write: RLE8 runs, top-down rows, the 12-byte header, the larger
// information headers and files with bytes after the pixels. Where Pillow is installed, every
// picture the builder stores is compared with what Pillow decodes from the same file.

#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/image_tools.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

/// One image of a built resource, as the file stores it.
struct StoredImage {
    ImageHeader header;
    // One byte for each pixel, top row first, without the padding that fills bitmap rows up to
    // four bytes.
    Bytes pixels;
    // Filled only for the first kPaletteCount images of the file; later ones keep zeros.
    Palette palette{};
};

/// The images of a resource file in directory order.
std::vector<StoredImage> storedImages(const std::string& path) {
    const Bytes file = readFileBytes(path);
    std::vector<StoredImage> images;
    // The image count is a little-endian 16-bit number: bytes 5 and 1 give 5 + 256 = 261.
    const std::uint16_t count = static_cast<std::uint16_t>(file[20] | file[21] << 8);
    // The walk does not use the directory's offsets. It takes the images to follow the head back
    // to back, each one a header and then pixelCount bytes.
    std::size_t offset = kHeadSize;
    for (std::size_t i = 0; i < count; ++i) {
        std::array<std::uint8_t, ImageHeader::kSize> h{};
        std::copy_n(file.begin() + offset, h.size(), h.begin());
        // The header is decoded first because its pixelCount says how many bytes to take as pixels
        // and how far the next image lies.
        StoredImage image{ImageHeader::decode(h), {}, {}};
        const auto first = file.begin() + offset + ImageHeader::kSize;
        image.pixels.assign(first, first + image.header.pixelCount);
        if (i < kPaletteCount)
            image.palette = storedPalette(file, i);
        offset += ImageHeader::kSize + image.header.pixelCount;
        images.push_back(image);
    }
    return images;
}

/// Builds the bitmaps of the current directory; the images by name, and the log's text.
struct Build {
    std::map<std::string, StoredImage> images;
    // Empty when the build wrote no log.
    std::string log;
};
// Works on the current directory, so each caller enters a fresh TempWorkDir first. Otherwise the
// bitmaps and log of an earlier case would be found again.
Build buildHere(std::uint8_t hiRes = 0) {
    FixtureEngine engine;
    engine.options.hiRes = hiRes;
    Build build;
    // OUT.RES is read only if the build reports more than zero images. After a build that refuses
    // every bitmap the map stays empty and the log gives the reasons.
    if (engine.build("OUT.RES") > 0)
        for (StoredImage& image : storedImages("OUT.RES"))
            build.images[nameText(image.header.name)] = image;
    if (fs::exists(kErrorLogName))
        build.log = readFileText(kErrorLogName);
    return build;
}

// Each reason brings its own line end, so the one added here makes the blank line that closes an
// entry. Joining several reasons in one string gives an entry with several lines.
std::string entry(const std::string& name, const std::string& reasons) {
    return "Datei " + name + " konnte nicht eingelesen werden!\r\n" + reasons + "\r\n";
}

// The runs go into the file as given, without a check against width and height, which lets the
// tests write broken ones too.
BitmapRecipe rleBitmap(std::uint32_t width, std::int32_t height, Bytes runs) {
    return {.width = width, .height = height, .biCompression = kRle8, .pixelData = runs};
}

TEST(Rle8, RunsAreDecodedIntoThePicture) {
    struct Case {
        const char* label;
        std::uint32_t width;
        std::int32_t height;
        Bytes runs;
        // In "delta skips pixels", the 1 lands at column 0 of the bottom row and leaves the
        // position at column 1. The delta 2,1 moves to column 3 one row up, where the 2 goes;
        // every pixel passed over stays 0. In "runs into the row's padding", the fourth byte of
        // each run falls into the padding of a 3-pixel row and is dropped.
        Bytes pixels; // top row first
    } const cases[] = {
        {"encoded runs", 4, 2, {2, 5, 2, 6, 0, 0, 4, 7, 0, 0, 0, 1}, {7, 7, 7, 7, 5, 5, 6, 6}},
        {"absolute run of odd length and its padding",
         3,
         1,
         {0, 3, 1, 2, 3, 0, 0, 0, 0, 1},
         {1, 2, 3}},
        {"absolute run of even length", 4, 1, {0, 4, 1, 2, 3, 4, 0, 1}, {1, 2, 3, 4}},
        {"end of line leaves the row's rest 0",
         4,
         2,
         {1, 9, 0, 0, 2, 8, 0, 1},
         {8, 8, 0, 0, 9, 0, 0, 0}},
        {"end of bitmap leaves the rest 0", 3, 3, {3, 1, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 1, 1, 1}},
        {"delta skips pixels to the right and up",
         4,
         3,
         {1, 1, 0, 2, 2, 1, 1, 2, 0, 1},
         {0, 0, 0, 0, 0, 0, 0, 2, 1, 0, 0, 0}},
        {"delta to the right edge", 2, 2, {1, 3, 0, 2, 1, 1, 0, 1}, {0, 0, 3, 0}},
        {"delta past the top row", 2, 2, {1, 3, 0, 0, 0, 2, 0, 1, 0, 1}, {0, 0, 3, 0}},
        {"every row ended, no end-of-bitmap", 2, 2, {2, 4, 0, 0, 2, 5, 0, 0}, {5, 5, 4, 4}},
        {"bytes after the end of bitmap", 2, 1, {2, 4, 0, 1, 0xFF, 0xFF, 0xFF}, {4, 4}},
        {"width 0", 0, 3, {0, 0, 0, 0, 0, 0, 0, 1}, {}},
        {"runs into the row's padding",
         3,
         2,
         {0, 4, 1, 2, 3, 9, 0, 0, 2, 4, 2, 9, 0, 1},
         {4, 4, 9, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempWorkDir dir;
        writeBitmap("PIC.BMP", rleBitmap(c.width, c.height, c.runs));
        const Build build = buildHere();
        // Has to be fatal, since at() below would throw for a missing image. The log shows why the
        // bitmap was refused.
        ASSERT_EQ(build.images.count("PIC"), 1u) << build.log;
        const StoredImage& image = build.images.at("PIC");
        EXPECT_EQ(image.pixels, c.pixels);
        EXPECT_EQ(image.header.width, c.width);
        EXPECT_EQ(image.header.height, c.height);
        // The outer remainder turns 4 into 0 for widths that are multiples of four: width 3 gives
        // 1, width 4 gives 0.
        EXPECT_EQ(image.header.rowPadding, (4 - c.width % 4) % 4);
    }
}

TEST(Rle8, EncodedPicturesOfEveryWidthRoundTrip) {
    // A run's count is one byte, so a row of 300 pixels needs at least two runs. It still fits the
    // 320 columns of the default limits.
    for (std::uint32_t width : {1u, 2u, 3u, 5u, 8u, 37u, 300u}) {
        SCOPED_TRACE(width);
        TempWorkDir dir;
        BitmapRecipe recipe = patternBitmap(width, 5, 3);
        // This copy is changed below and is what the result is compared with. The fill length is
        // cut at the end of the array: with width 3 there are 15 pixels, and the fill at index 14
        // has room for just one.
        Bytes pixels = bitmapPixels(recipe);
        // Repeats as well as literals, so both kinds of run occur.
        for (std::size_t i = 0; i < pixels.size(); i += 7)
            std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(i),
                        std::min<std::size_t>(3, pixels.size() - i), 200);
        recipe.biCompression = kRle8;
        recipe.pixelData = rle8Runs(width, 5, pixels);
        writeBitmap("PIC.BMP", recipe);
        const Build build = buildHere();
        ASSERT_EQ(build.images.count("PIC"), 1u) << build.log;
        EXPECT_EQ(build.images.at("PIC").pixels, pixels);
        EXPECT_EQ(build.images.at("PIC").palette, sixBitPalette(recipe));
    }
}

TEST(Rle8, MalformedOrTruncatedRunsAreRefusedWithTheirReason) {
    const std::string malformed = "Komprimierte Bilddaten sind fehlerhaft!\r\n";
    // The log is CP437, where \x84 is the letter ä. A hex escape takes in every hex digit that
    // follows, and here the n ends it.
    const std::string truncated = "Komprimierte Bilddaten sind unvollst\x84ndig!\r\n";
    struct Case {
        const char* label;
        std::uint32_t width;
        std::int32_t height;
        // A run may fill a row's padding but not go beyond it: width 2 has four columns with
        // padding, so a run of 5 is malformed. Deltas are held to the picture itself. Ending the
        // last row is allowed, but a further run or end of line above it is not.
        Bytes runs;
        // Refers to one of the two strings above, which therefore have to outlive the table.
        const std::string& reason;
    } const cases[] = {
        {"encoded run past the row's padding", 2, 1, {5, 1, 0, 1}, malformed},
        {"absolute run past the row's padding", 3, 1, {0, 5, 1, 2, 3, 4, 5, 0, 0, 1}, malformed},
        {"run above the top row", 2, 1, {2, 1, 0, 0, 1, 1, 0, 1}, malformed},
        {"end of line above the top row", 2, 1, {2, 1, 0, 0, 0, 0, 0, 1}, malformed},
        {"delta past the right edge", 2, 2, {0, 2, 5, 0, 0, 1}, malformed},
        {"delta above the picture", 2, 2, {0, 2, 0, 3, 0, 1}, malformed},
        {"data end inside an absolute run", 4, 1, {0, 4, 1, 2}, truncated},
        {"data end before the end of bitmap", 2, 2, {2, 1, 0, 0}, truncated},
        {"data end inside a delta", 2, 2, {0, 2, 1}, truncated},
        {"no data at all", 2, 2, {}, truncated},
        {"padding byte of an odd run missing", 3, 1, {0, 3, 1, 2, 3}, truncated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempWorkDir dir;
        writeBitmap("PIC.BMP", rleBitmap(c.width, c.height, c.runs));
        const Build build = buildHere();
        EXPECT_TRUE(build.images.empty());
        // Comparing the whole log proves that there is one entry with one reason. In "data end
        // before the end of bitmap" only the bottom row of two is finished; had both been ended,
        // the missing end mark would be accepted.
        EXPECT_EQ(build.log, entry("PIC.BMP", c.reason));
    }
}

TEST(BitmapHeaders, OtherCompressionsAreRefusedByName) {
    struct Case {
        std::uint32_t compression;
        std::uint16_t bits;
        std::int32_t height;
        // Reasons stand in the order of the check, so the 4-bit RLE4 bitmap names its depth before
        // its compression.
        const char* reasons;
    } const cases[] = {
        {2, 8, 2, "Kompression RLE4 wird nicht unterst\x81tzt!\r\n"},
        {2, 4, 2, "Falsche Farbtiefe: 4 Bit!\r\nKompression RLE4 wird nicht unterst\x81tzt!\r\n"},
        {3, 8, 2, "Kompression BITFIELDS wird nicht unterst\x81tzt!\r\n"},
        {4, 8, 2, "Kompression JPEG wird nicht unterst\x81tzt!\r\n"},
        {5, 8, 2, "Kompression PNG wird nicht unterst\x81tzt!\r\n"},
        {99, 8, 2, "Kompression Nr. 99 wird nicht unterst\x81tzt!\r\n"},
        {1, 8, -2, "Komprimierte Bitmap ist von oben nach unten gespeichert!\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.compression);
        TempWorkDir dir;
        // The data is a lone end-of-bitmap mark, which is complete as RLE8. The top-down case is
        // therefore refused for its header and not for its runs.
        writeBitmap("PIC.BMP", {.width = 4,
                                .height = c.height,
                                .biBitCount = c.bits,
                                .biCompression = c.compression,
                                .pixelData = Bytes{0, 1}});
        const Build build = buildHere();
        EXPECT_TRUE(build.images.empty());
        EXPECT_EQ(build.log, entry("PIC.BMP", c.reasons));
    }
}

/// Uncompressed bitmaps in every layout a writer chooses; the pixels and palette must be those
/// of the recipe.
std::vector<std::pair<const char*, BitmapRecipe>> uncompressedLayouts() {
    // None of the widths is a multiple of four, so every row has padding and a wrong row length
    // would shift the pixels. The height of -200 is exactly the default limit.
    return {
        {"top-down", {.width = 5, .height = -3, .seed = 1}},
        {"top-down of the greatest height", {.width = 3, .height = -200, .seed = 2}},
        {"12-byte header", {.width = 7, .height = 3, .seed = 3, .biSize = 12}},
        {"12-byte header, 16 colours",
         {.width = 6, .height = 2, .seed = 4, .biSize = 12, .colourTableEntries = 16}},
        {"V4 header", {.width = 9, .height = 4, .seed = 5, .biSize = 108}},
        {"V5 header", {.width = 10, .height = 2, .seed = 6, .biSize = 124}},
        {"V5 header top-down", {.width = 11, .height = -4, .seed = 7, .biSize = 124}},
    };
}

TEST(BitmapHeaders, EveryLayoutGivesItsPixelsAndColours) {
    for (const auto& [label, recipe] : uncompressedLayouts()) {
        SCOPED_TRACE(label);
        TempWorkDir dir;
        writeBitmap("PIC.BMP", recipe);
        const Build build = buildHere();
        ASSERT_EQ(build.images.count("PIC"), 1u) << build.log;
        const StoredImage& image = build.images.at("PIC");
        // The expected pixels run from the top row down whichever way the file stores them, so
        // top-down and bottom-up recipes share this comparison.
        EXPECT_EQ(image.pixels, bitmapPixels(recipe));
        EXPECT_EQ(image.palette, sixBitPalette(recipe));
        // The resource stores the number of rows without the sign: -3 in the bitmap becomes 3.
        EXPECT_EQ(image.header.height, recipe.height < 0 ? -recipe.height : recipe.height);
        EXPECT_EQ(image.header.rowPadding, (4 - recipe.width % 4) % 4);
    }
}

TEST(BitmapHeaders, BytesAfterThePixelsThatBfSizeCountsDoNotShiftTheRows) {
    for (const std::uint32_t extra : {1u, 2u, 3u, 100u}) {
        SCOPED_TRACE(extra);
        TempWorkDir dir;
        BitmapRecipe recipe{.width = 3, .height = 3, .pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9}};
        // The header is computed before the field is set, so the extra bytes are added to the
        // ordinary size. The three rows take 4 bytes each, 12 in all; a row length worked out from
        // bfSize would become 5 with 3 extra bytes.
        recipe.bfSize = bitmapHeader(recipe).bfSize + extra;
        Bytes bytes = bitmapBytes(recipe);
        // Appends as many bytes as bfSize now counts, so the field and the file's length grow
        // together.
        bytes.insert(bytes.end(), extra, 0xAB);
        writeFileBytes("PIC.BMP", bytes);
        const Build build = buildHere();
        ASSERT_EQ(build.images.count("PIC"), 1u) << build.log;
        EXPECT_EQ(build.images.at("PIC").pixels, recipe.pixels);
        EXPECT_EQ(build.images.at("PIC").header.rowPadding, 1);
    }
}

/// Compares every image built in the current directory with Pillow's decoding of its file.
void expectAsPillowDecodes(const std::string& python, const std::vector<std::string>& files,
                           const std::string& scratch) {
    // All files go into one build, and each image is then found by its name without the extension.
    const Build build = buildHere(1);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const auto pillow = pillowDecode(python, file, scratch);
        // A fatal failure leaves only this helper: the remaining files go uncompared, but the
        // calling test carries on.
        ASSERT_TRUE(pillow);
        const std::string name = file.substr(0, file.find('.'));
        ASSERT_EQ(build.images.count(name), 1u) << build.log;
        const StoredImage& image = build.images.at(name);
        EXPECT_EQ(image.header.width, pillow->width);
        EXPECT_EQ(image.header.height, pillow->height);
        EXPECT_EQ(image.pixels, pillow->indices);
        // The map no longer tells which images came first in the file, so palettes are compared
        // only if the build is small enough for every image to have one.
        if (!pillow->palette.empty() && build.images.size() <= kPaletteCount) {
            // Pillow may return fewer colours than a full palette, and only those are compared.
            // Dividing by 4 turns its 8-bit values into the stored 6-bit ones, so 255 becomes 63.
            for (std::size_t i = 0; i < pillow->palette.size() && i < kPaletteBytes; ++i)
                ASSERT_EQ(image.palette[i], pillow->palette[i] / 4) << "palette byte " << i;
        }
    }
}

TEST(BitmapHeaders, OurFixturesDecodeAsPillowDecodesThem) {
    const auto python = pillowPython();
    if (!python)
        GTEST_SKIP() << "Pillow is not installed";
    // The scratch directory is separate from the work directory, so files put there are not among
    // the bitmaps built.
    TempDir scratch;
    TempWorkDir dir;
    std::vector<std::string> files;
    // Counts on through both loops, so no number is used twice: the seven layouts become U0 to U6
    // and the RLE8 files R7 to R10.
    int n = 0;
    for (const auto& [label, recipe] : uncompressedLayouts()) {
        files.push_back("U" + std::to_string(n++) + ".BMP");
        writeBitmap(files.back(), recipe);
    }
    for (std::uint32_t width : {1u, 4u, 7u, 33u}) {
        BitmapRecipe recipe = patternBitmap(width, 6, static_cast<std::uint8_t>(width));
        recipe.biCompression = kRle8;
        // The runs encode the recipe's own pixels and fill every row completely.
        recipe.pixelData = rle8Runs(width, 6, bitmapPixels(recipe));
        files.push_back("R" + std::to_string(n++) + ".BMP");
        writeBitmap(files.back(), recipe);
    }
    // Runs that leave pixels out are not here: Pillow refuses a picture the runs do not fill.
    expectAsPillowDecodes(*python, files, scratch.path());
}

TEST(BitmapHeaders, ImageMagickBitmapsDecodeAsPillowDecodesThem) {
    const auto python = pillowPython();
    const auto convert = findProgram("convert");
    if (!python || !convert)
        GTEST_SKIP() << "ImageMagick or Pillow is not installed";
    TempDir scratch;
    TempWorkDir dir;
    // Noise gives absolute runs, a gradient long encoded ones, odd widths odd run lengths.
    ASSERT_TRUE(runTool(*convert,
                        {"-size", "33x9", "xc:", "+noise", "Random", "-colors", "200", "NOISE.PNG"},
                        scratch.path()));
    ASSERT_TRUE(runTool(*convert,
                        {"-size", "64x40", "gradient:red-blue", "-colors", "100", "GRADIENT.PNG"},
                        scratch.path()));
    ASSERT_TRUE(runTool(*convert,
                        {"-size", "7x3", "xc:", "+noise", "Random", "-colors", "50", "-fill",
                         "black", "-draw", "point 1,1", "ODD.PNG"},
                        scratch.path()));
    struct Output {
        // Holds a kind and a file name joined by a colon, which the loop splits. The names differ
        // even where the source is the same, because images are looked up by name after one common
        // build.
        const char* file;
        const char* source;
        std::vector<std::string> options;
    } const outputs[] = {
        {"RLE3:N.BMP", "NOISE.PNG", {"-compress", "RLE"}},
        {"RLE3:G.BMP", "GRADIENT.PNG", {"-compress", "RLE"}},
        {"RLE3:O.BMP", "ODD.PNG", {"-compress", "RLE"}},
        {"RLE5:N5.BMP", "NOISE.PNG", {"-compress", "RLE"}},
        {"OS2:G2.BMP", "GRADIENT.PNG", {}},
        {"OS2:O2.BMP", "ODD.PNG", {}},
        {"PLAIN:N3.BMP", "NOISE.PNG", {"-compress", "None"}},
        {"PLAIN:O5.BMP", "ODD.PNG", {"-compress", "None"}},
    };
    std::vector<std::string> files;
    for (const Output& o : outputs) {
        const std::string spec = o.file;
        const std::string kind = spec.substr(0, spec.find(':'));
        const std::string file = spec.substr(spec.find(':') + 1);
        // The prefix picks the bitmap version ImageMagick writes: "RLE3:N.BMP" becomes
        // "BMP3:N.BMP" and "OS2:G2.BMP" becomes "BMP2:G2.BMP". N3.BMP is picked by its name, as
        // its kind PLAIN would otherwise give "BMP:".
        const std::string format = kind == "RLE3" || file == "N3.BMP" ? "BMP3:"
                                   : kind == "OS2"                    ? "BMP2:"
                                                                      : "BMP:";
        // The order matters to ImageMagick: the source comes first, then the settings, and the
        // output last. The palette type asks for indexed pixels.
        std::vector<std::string> args{o.source, "-type", "Palette"};
        args.insert(args.end(), o.options.begin(), o.options.end());
        args.push_back(format + file);
        ASSERT_TRUE(runTool(*convert, args, scratch.path())) << file;
        files.push_back(file);
    }
    // The noise differs from run to run, so there are no fixed pixels to expect and Pillow's
    // decoding of the same files serves as the reference.
    expectAsPillowDecodes(*python, files, scratch.path());
}

TEST(BitmapHeaders, StoredToolBitmapsDecodeAsPillowDecodedThem) {
    // Files written by ImageMagick and Pillow's decoding of them, for machines without either.
    const std::string data = std::string(PIXVA_SOURCE_DIR) + "/tests/resource/data/bitmaps/";
    TempWorkDir dir;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(data))
        if (e.path().extension() == ".BMP") {
            // The bitmaps are copied so that the build leaves its resource and log in the work
            // directory and not among the test data.
            fs::copy_file(e.path(), e.path().filename());
            names.push_back(e.path().filename().string());
        }
    // Without this check an empty data directory would let the test pass with nothing compared.
    ASSERT_FALSE(names.empty());
    const Build build = buildHere(1);
    for (const std::string& file : names) {
        SCOPED_TRACE(file);
        const std::string name = file.substr(0, file.find('.'));
        std::ifstream expected(data + name + ".txt");
        std::uint32_t width = 0, height = 0;
        std::string hex;
        // The text file holds width, height and all pixels as one unbroken word of hex digits. A
        // missing or shorter file fails here.
        ASSERT_TRUE(expected >> width >> height >> hex);
        Bytes indices;
        // Two digits make one pixel, so "0A1F" gives 10 and 31. Testing i + 1 keeps each pair
        // inside the word.
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            indices.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        ASSERT_EQ(build.images.count(name), 1u) << build.log;
        EXPECT_EQ(build.images.at(name).header.width, width);
        EXPECT_EQ(build.images.at(name).header.height, height);
        EXPECT_EQ(build.images.at(name).pixels, indices);
    }
}

} // namespace
} // namespace pixva::test
