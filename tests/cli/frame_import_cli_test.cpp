// SPDX-License-Identifier: GPL-3.0-or-later
// import --slice and --frames: strips and sheets cut into frames in reading order, fully
// transparent frames left out, the frames one animation group in the manifest and the header;
// numbered pictures of one call grouped too; bad sizes refused with what remains.

#include "tests/support/cli_run.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include "resource/indexed_png.hpp"
#include "resource/manifest.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Reads a little-endian number: the bytes 88 13 00 00 (hex) give 5000. at() throws on a file that
// is too short. The top byte is cast before its shift because 128 or more moved up by 24 bits does
// not fit a signed int.
std::uint32_t u32(const Bytes& b, std::size_t at) {
    return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 |
           static_cast<std::uint32_t>(b.at(at + 3)) << 24;
}

struct Bitmap {
    std::uint32_t width = 0, height = 0;
    Bytes pixels;  // top row first
    // Four bytes an entry, so the colour of pixel value i starts at byte 4 * i.
    Bytes colours; // blue, green, red, zero per entry
};

/// An uncompressed bottom-up 8-bit bitmap as the import writes it.
Bitmap readBitmap(const std::string& path) {
    const Bytes file = readFileBytes(path);
    // Width and height stand at bytes 18 and 22. The colour table is expected at byte 54, after a
    // 14-byte file header and a 40-byte info header, with 256 entries of 4 bytes making 1024.
    Bitmap b{u32(file, 18), u32(file, 22), {}, {file.begin() + 54, file.begin() + 54 + 1024}};
    // Rows in the file are padded to a multiple of 4 bytes: a width of 10 takes 12, a width of 16
    // stays 16.
    const std::uint32_t stride = (b.width + 3) / 4 * 4;
    for (std::uint32_t y = 0; y < b.height; ++y) {
        // The file holds the bottom row first, so picture row y is file row height - 1 - y. For a
        // 10 x 10 frame, row 0 starts 9 * 12 = 108 bytes after the pixel offset stored at byte 10.
        const auto row = file.begin() + u32(file, 10) + (b.height - 1 - y) * stride;
        // Takes the width and not the stride, which drops the padding and leaves pixels[y * width
        // + x] as pixel (x, y).
        b.pixels.insert(b.pixels.end(), row, row + b.width);
    }
    return b;
}

/// An indexed PNG whose pixel (x, y) is `index(x, y)`.
template <class Index>
void writeIndexedPng(const std::string& path, std::uint32_t w, std::uint32_t h, Index index) {
    // The result of index is cut to a byte, so a pattern has to stay within 0 to 255 for the later
    // comparison with the same function to hold.
    Bytes indices;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            indices.push_back(static_cast<std::uint8_t>(index(x, y)));
    std::vector<Rgb8> colours(256);
    // Red counts up with the entry, so no two entries have the same colour and none could be
    // merged with another unnoticed.
    for (std::size_t i = 0; i < 256; ++i)
        colours[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 7};
    writeFileBytes(path, encodeIndexedPng(w, h, indices, colours));
}

// Expects rgba to hold w * h * 4 bytes, top row first. A failed ASSERT here leaves this helper
// alone and not the calling test, though the test is still marked as failed.
void writeRgbaPng(const std::string& path, std::uint32_t w, std::uint32_t h, const Bytes& rgba) {
    png_image image{};
    // libpng's simplified interface wants the structure zeroed and the version set before use. The
    // row stride of 0 passed below means rows packed without gaps.
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = PNG_FORMAT_RGBA;
    ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr), 0);
}

// Keeps the pictures in the work folder and lets the imports write to its subfolder out, so what
// an import produced can be counted apart from its inputs.
class CliFrames : public CliTest {
  protected:
    // bitmapsWritten walks this folder even when an import was refused, and directory_iterator
    // throws if the folder is missing.
    void SetUp() override { fs::create_directories(work.file("out")); }
    std::string out(const std::string& name) const { return work.file("out/" + name); }
    // Each comparison adds 0 or 1. It respects case, so a file ending in .bmp would not be
    // counted.
    std::size_t bitmapsWritten() const {
        std::size_t n = 0;
        for (const auto& entry : fs::directory_iterator(work.file("out")))
            n += entry.path().extension() == ".BMP";
        return n;
    }
};

TEST_F(CliFrames, StripsAndSheetsBecomeFramesOfOneGroup) {
    // Pixel values tell frame and place: the frame number in the high bits.
    const auto strip = [](std::uint32_t x, std::uint32_t y) {
        // The frame number runs from 0 to 49 and starts again, which keeps the highest value at 49
        // * 5 + 4 = 249, within a byte. Pixel (512, 3) lies in frame 51 and gets 1 * 5 + 515 % 5 =
        // 5.
        return (x / 10) % 50 * 5 + (x + y) % 5;
    };
    const auto sheet = [](std::uint32_t x, std::uint32_t y) {
        // Four frames of 16 pixels stand side by side. Pixel (20, 18) lies in frame 1 + 4 * 1 = 5
        // and gets 5 * 16 + (4 + 2) = 86.
        return (x / 16 + 4 * (y / 16)) * 16 + (x % 16 + y % 16) % 16;
    };
    // At 5000 pixels the strip is wider than a single image may be. It can be imported because the
    // limit applies to the 10 x 10 frames.
    writeIndexedPng(work.file("strip.png"), 5000, 10, strip);
    writeIndexedPng(work.file("sheet.png"), 64, 32, sheet);
    const struct {
        const char* picture;
        std::vector<std::string> option;
        std::size_t frames;
        // Size of one frame, and the number of frames that stand in one row of the picture.
        std::uint32_t w, h, across;
        // Eight characters are there for the bitmap's base name. STRIP-0 fits with its hyphen,
        // while STRIP-499 would need nine and becomes STRIP499.
        std::string firstBitmap, lastBitmap;
        // A plain function pointer, so one table can hold both patterns. The + before the lambdas
        // in the table converts them to it.
        std::uint32_t (*pixel)(std::uint32_t, std::uint32_t);
    } cases[] = {
        {"strip.png", {"--frames", "500"}, 500, 10, 10, 500, "STRIP-0.BMP", "STRIP499.BMP", +strip},
        {"sheet.png", {"--slice", "16x16"}, 8, 16, 16, 4, "SHEET-0.BMP", "SHEET-7.BMP", +sheet},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        std::vector<std::string> args = {"import", "-o", "out"};
        args.insert(args.end(), c.option.begin(), c.option.end());
        args.push_back(c.picture);
        const CliRun run = cli(args);
        ASSERT_EQ(run.status, 0) << run.err;
        // The import prints one line for each frame it wrote, not one for each picture.
        EXPECT_EQ(static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '\n')),
                  c.frames);
        const ManifestRead read = readFolderManifest(work.file("out"));
        ASSERT_TRUE(read.manifest) << read.error;
        // The group carries the picture's name as typed, "strip", although the bitmaps are in
        // capitals.
        const std::string stem = fs::path(c.picture).stem().string();
        std::vector<const ManifestImage*> group;
        for (const ManifestImage& image : read.manifest->images)
            if (image.group == stem)
                group.push_back(&image);
        // Has to stop the test on a mismatch: front(), back() and group[k] below need a group of
        // this size.
        ASSERT_EQ(group.size(), c.frames);
        EXPECT_EQ(group.front()->bitmap, c.firstBitmap);
        EXPECT_EQ(group.back()->bitmap, c.lastBitmap);
        for (std::size_t k = 0; k < c.frames; ++k) {
            const ManifestImage& image = *group[k];
            ASSERT_EQ(image.frame, static_cast<int>(k));
            ASSERT_EQ(image.slice, static_cast<int>(k));
            // The manifest keeps the full name with the hyphen, strip-499, even where the bitmap's
            // name had to be shortened.
            ASSERT_EQ(image.name, stem + "-" + std::to_string(k));
            const Bitmap bitmap = readBitmap(out(image.bitmap));
            ASSERT_EQ(bitmap.width, c.w);
            ASSERT_EQ(bitmap.height, c.h);
            // Finds frame k in the source picture, in reading order. For the sheet, frame 6 starts
            // at 6 % 4 * 16 = 32 across and 6 / 4 * 16 = 16 down. The strip has 500 frames across,
            // so its top stays 0.
            const std::uint32_t left = static_cast<std::uint32_t>(k) % c.across * c.w;
            const std::uint32_t top = static_cast<std::uint32_t>(k) / c.across * c.h;
            // Compares the stored indices and not the colours, so cutting must leave the numbers
            // of an indexed picture as they were.
            for (std::uint32_t y = 0; y < c.h; ++y)
                for (std::uint32_t x = 0; x < c.w; ++x)
                    ASSERT_EQ(bitmap.pixels[y * c.w + x], c.pixel(left + x, top + y))
                        << "frame " << k << " at " << x << "," << y;
        }
    }

    // The header names each group's frames in order.
    ASSERT_EQ(runCli({"-C", out(""), "build", "--hires", "GAME.RES"}, scratch.path()).status, 0);
    // With "-o -" the header goes to standard output, where run.out picks it up.
    const CliRun header =
        runCli({"-C", out(""), "header", "GAME.RES", "--modern", "-o", "-"}, scratch.path());
    ASSERT_EQ(header.status, 0) << header.err;
    EXPECT_NE(header.out.find("#define PIXVA_ANIM_SHEET_COUNT 8\n"
                              "static const int PIXVA_ANIM_SHEET[PIXVA_ANIM_SHEET_COUNT] = "
                              "{PIXVA_SHEET_0, PIXVA_SHEET_1, PIXVA_SHEET_2, PIXVA_SHEET_3, "
                              "PIXVA_SHEET_4, PIXVA_SHEET_5, PIXVA_SHEET_6, PIXVA_SHEET_7};\n"),
              std::string::npos)
        << header.out;
    // For the strip the count is enough; the order of the names was checked in full on the shorter
    // sheet.
    EXPECT_NE(header.out.find("#define PIXVA_ANIM_STRIP_COUNT 500\n"), std::string::npos);
}

TEST_F(CliFrames, FullyTransparentFramesAreLeftOutAndNumberedPicturesGroup) {
    // A 2 x 2 grid of 4 x 4 frames: red, transparent, green, blue.
    const std::uint8_t colours[4][4] = {
        {255, 0, 0, 255}, {9, 9, 9, 0}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    // The quarter is x / 4 + 2 * (y / 4): pixel (5, 2) falls in quarter 1, the clear one. Its
    // colour bytes are 9 and not 0, so it is the alpha that has to mark it.
    Bytes rgba;
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 8; ++x)
            rgba.insert(rgba.end(), colours[x / 4 + 2 * (y / 4)], colours[x / 4 + 2 * (y / 4)] + 4);
    writeRgbaPng(work.file("grid.png"), 8, 8, rgba);
    const CliRun run = cli({"import", "-o", "out", "--slice", "4x4", "grid.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The numbers close up over the gap: the green quarter, third in the grid, becomes GRID-1 and
    // not GRID-2.
    EXPECT_EQ(run.out, "grid.png -> GRID-0.BMP\ngrid.png -> GRID-1.BMP\ngrid.png -> GRID-2.BMP\n");
    // The channel counts within a colour entry, which is stored blue, green, red; red is therefore
    // 2.
    for (const auto& [bitmap, channel] :
         {std::pair{"GRID-0.BMP", 2}, {"GRID-1.BMP", 1}, {"GRID-2.BMP", 0}}) {
        SCOPED_TRACE(bitmap);
        const Bitmap b = readBitmap(out(bitmap));
        ASSERT_EQ(b.pixels.size(), 16u);
        // One palette for the sheet; each frame's colour is its own.
        const std::size_t entry = 4u * b.pixels[0];
        // The bound sits below 255 because a full channel may come out slightly lower once its
        // colour is rounded.
        EXPECT_GT(b.colours[entry + channel], 200) << int(b.pixels[0]);
        EXPECT_EQ(b.colours, readBitmap(out("GRID-0.BMP")).colours);
    }

    // Pictures numbered _N or -N in one call form a group in the order of their numbers.
    writeIndexedPng(work.file("run_10.png"), 2, 2, [](std::uint32_t, std::uint32_t) { return 1; });
    // 10 is given before 2 and also sorts before it as text, so the order 2, 10 in the header can
    // come from comparing the numbers alone.
    writeIndexedPng(work.file("run_2.png"), 2, 2, [](std::uint32_t, std::uint32_t) { return 2; });
    writeIndexedPng(work.file("alone-1.png"), 2, 2, [](std::uint32_t, std::uint32_t) { return 3; });
    ASSERT_EQ(cli({"import", "-o", "out", "run_10.png", "run_2.png", "alone-1.png"}).status, 0);
    const ManifestRead read = readFolderManifest(work.file("out"));
    ASSERT_TRUE(read.manifest) << read.error;
    // Sources are recorded relative to the manifest's folder, out, while the pictures lie one
    // level above it.
    const ManifestImage* ten = read.manifest->findSource("../run_10.png");
    const ManifestImage* two = read.manifest->findSource("../run_2.png");
    const ManifestImage* alone = read.manifest->findSource("../alone-1.png");
    ASSERT_TRUE(ten && two && alone);
    EXPECT_EQ(ten->group, "run");
    EXPECT_EQ(two->group, "run");
    // The frame is the number in the file's name, not the position within the group, which would
    // be 1 and 0.
    EXPECT_EQ(ten->frame, 10);
    EXPECT_EQ(two->frame, 2);
    // A numbered name without a partner makes no group.
    EXPECT_EQ(alone->group, "");
    ASSERT_EQ(runCli({"-C", out(""), "build", "GAME.RES"}, scratch.path()).status, 0);
    const CliRun header =
        runCli({"-C", out(""), "header", "GAME.RES", "--modern", "-o", "-"}, scratch.path());
    EXPECT_NE(
        header.out.find("PIXVA_ANIM_RUN[PIXVA_ANIM_RUN_COUNT] = {PIXVA_RUN_2, PIXVA_RUN_10};"),
        std::string::npos)
        << header.out;
    // The listing gives the groups by their rows: ALONE-1, GRID-0 to 2, RUN_10, RUN_2.
    const CliRun list = runCli({"-C", out(""), "list", "GAME.RES", "--json"}, scratch.path());
    ASSERT_EQ(list.status, 0) << list.err;
    // Rows count from 0: ALONE-1 is 0, the grid frames are 1 to 3, RUN_10 is 4 and RUN_2 is 5. The
    // run group therefore reads 5, 4, its frame order and not its row order.
    EXPECT_NE(list.out.find("\n], \"groups\": [\n  {\"name\": \"grid\", \"images\": [1, 2, 3]},\n"
                            "  {\"name\": \"run\", \"images\": [5, 4]}\n]}\n"),
              std::string::npos)
        << list.out.substr(list.out.size() - std::min<std::size_t>(list.out.size(), 300));
}

TEST_F(CliFrames, BadSizesNameWhatRemainsAndWriteNothing) {
    writeIndexedPng(work.file("sheet.png"), 64, 32,
                    [](std::uint32_t x, std::uint32_t) { return x; });
    // Zero in every byte means alpha 0 in all 16 pixels, so no frame of this picture would remain.
    Bytes clear(4 * 4 * 4, 0);
    writeRgbaPng(work.file("clear.png"), 4, 4, clear);
    writeIndexedPng(work.file("long.png"), 5000, 10,
                    [](std::uint32_t, std::uint32_t) { return 1; });
    // The remainders follow from the 64 x 32 sheet: 64 = 2 * 24 + 16 across, 32 = 20 + 12 down, 64
    // = 3 * 21 + 1 for three frames. Half of long.png is 2500 wide, still past the limit for one
    // image.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--slice", "24x16", "sheet.png"},
         "sheet.png not imported: 64 x 32 does not divide into frames of 24 x 16: 16 pixels "
         "remain across and 0 down"},
        {{"--slice", "16x20", "sheet.png"}, "0 pixels remain across and 12 down"},
        {{"--slice", "100x16", "sheet.png"},
         "sheet.png not imported: the frame 100 x 16 is larger than the picture 64 x 32"},
        {{"--frames", "3", "sheet.png"}, "64 pixels do not divide into 3 frames: 1 remain"},
        {{"--frames", "65", "sheet.png"}, "64 pixels wide, too narrow for 65 frames"},
        {{"--frames", "2", "long.png"}, "a frame of 2500 x 10 is larger than 1024 x 768"},
        {{"--slice", "2x2", "clear.png"},
         "clear.png not imported: every frame is fully transparent"},
        {{"long.png"}, "long.png not imported: larger than 1024 x 768 (5000 x 10)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        std::vector<std::string> args = {"import", "-o", "out"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun run = cli(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        // The cases share one out folder, so a refusal has to come before the first bitmap or the
        // manifest is written.
        EXPECT_EQ(bitmapsWritten(), 0u);
        EXPECT_FALSE(fs::exists(out(kManifestName)));
    }
    // Wrong whatever the picture holds: half a size, a side of 0, no frames, or both ways of
    // cutting at once. These end with status 2, the refusals above with 1.
    for (const auto& usage : std::vector<std::vector<std::string>>{
             {"--slice", "16", "sheet.png"},
             {"--slice", "0x16", "sheet.png"},
             {"--frames", "0", "sheet.png"},
             {"--slice", "16x16", "--frames", "4", "sheet.png"}}) {
        std::vector<std::string> args = {"import", "-o", "out"};
        args.insert(args.end(), usage.begin(), usage.end());
        EXPECT_EQ(cli(args).status, 2) << usage[1];
    }
}

} // namespace
} // namespace pixva::test
