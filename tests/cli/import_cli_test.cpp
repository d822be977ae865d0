// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli import: pictures of today's tools made into bitmaps that build packs, and back out
// through export with the same indices.

#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include "resource/byte_codec.hpp"
#include "resource/colour_rounding.hpp"
#include "resource/indexed_png.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

/// Writes an 8-bit palette PNG with a tRNS chunk of `alpha` (none when empty).
void writePalettePng(const std::string& path, std::uint32_t width, std::uint32_t height,
                     const Bytes& indices, const std::vector<Rgb8>& colours, const Bytes& alpha) {
    // Goes through libpng's full interface to place a tRNS chunk of the test's choosing. Expects
    // width * height indices, one byte each.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> plte;
    for (const Rgb8& c : colours)
        plte.push_back({c[0], c[1], c[2]});
    png_set_PLTE(png, info, plte.data(), static_cast<int>(plte.size()));
    // A tRNS chunk may have fewer entries than the palette; the entries past its end are opaque.
    // Without the chunk the whole picture is.
    if (!alpha.empty())
        png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < height; ++y)
        png_write_row(png, indices.data() + static_cast<std::size_t>(y) * width);
    png_write_end(png, nullptr);
    // libpng did not open the file and does not close it, so fclose follows once the writer has
    // finished and been released.
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

/// A true-colour bitmap: 24 or 32 bits, bottom-up, rows padded to 4 bytes.
void writeTrueColourBitmap(const std::string& path, std::uint32_t width, std::uint32_t height,
                           std::uint16_t bits, const Bytes& rgb) {
    const std::uint32_t bytes = bits / 8u;
    // Three pixels take 9 bytes at 24 bits and are padded to 12; at 32 bits they take 12 and need
    // no padding.
    const std::uint32_t stride = (width * bytes + 3) / 4 * 4;
    BmpHeader h;
    h.bfType = kBitmapSignature;
    // The pixels follow the 14 + 40 bytes of headers directly, as a true-colour bitmap needs no
    // colour table.
    h.bfOffBits = 54;
    h.bfSize = 54 + stride * height;
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bits;
    const auto head = h.encode();
    // Starts as zeros, so the row padding and the fourth byte of a 32-bit pixel stay 0 without
    // being written below.
    Bytes file(h.bfSize, 0);
    std::copy(head.begin(), head.end(), file.begin());
    for (std::uint32_t k = 0; k < height; ++k)
        for (std::uint32_t x = 0; x < width; ++x) {
            // k counts rows in the file, from the bottom, while rgb has the top row first. With a
            // height of 2, file row 0 takes its pixels from picture row 1.
            const std::size_t in = 3 * ((height - 1 - k) * width + x);
            const std::size_t out = 54 + k * stride + x * bytes;
            // The file wants blue, green, red, so the first and third component change places.
            file[out] = rgb[in + 2];
            file[out + 1] = rgb[in + 1];
            file[out + 2] = rgb[in];
        }
    writeFileBytes(path, file);
}

/// The pixels (top row first) and colour table of an 8-bit bitmap the import or export wrote.
struct EightBit {
    // Kept decoded for its size and pixel offset; the pixels come without row padding and the
    // colours as red, green, blue.
    BmpHeader header;
    Bytes pixels;
    std::vector<Rgb8> colours;
};
EightBit readEightBit(const std::string& path) {
    const Bytes file = readFileBytes(path);
    std::array<std::uint8_t, BmpHeader::kSize> h{};
    std::copy_n(file.begin(), h.size(), h.begin());
    EightBit out{BmpHeader::decode(h), {}, {}};
    // Takes the height as positive, which means rows stored from the bottom up.
    const std::uint32_t w = out.header.biWidth, height = out.header.biHeight;
    const std::uint32_t stride = (w + 3) / 4 * 4;
    for (std::uint32_t y = 0; y < height; ++y) {
        // Picture row y is found from the end of the pixel data, and w bytes are copied from it
        // without the padding. A width of 13 has a stride of 16.
        const auto row = file.begin() + out.header.bfOffBits + (height - 1 - y) * stride;
        out.pixels.insert(out.pixels.end(), row, row + w);
    }
    // Expects a full table of 256 entries at byte 54, each stored as blue, green, red and a spare
    // byte, and turns them round to red, green, blue.
    for (std::size_t i = 0; i < 256; ++i)
        out.colours.push_back({file[54 + 4 * i + 2], file[54 + 4 * i + 1], file[54 + 4 * i]});
    return out;
}

class CliImport : public CliTest {};

TEST_F(CliImport, AnIndexedPngKeepsItsIndicesThroughBuildAndExport) {
    const std::uint32_t w = 13, h = 7;
    Bytes indices(w * h);
    // 37 and 200 have no common factor, so the 91 pixels get 91 different indices, and a
    // renumbered or swapped entry shows up.
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<std::uint8_t>((i * 37) % 200);
    std::vector<Rgb8> colours(200);
    // Green equals the entry number, which makes the 200 colours distinct.
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = {static_cast<std::uint8_t>(4 * (i % 64)), static_cast<std::uint8_t>(i),
                      static_cast<std::uint8_t>(255 - i)};
    writeFileBytes(work.file("hero sprite.png"), encodeIndexedPng(w, h, indices, colours));

    const CliRun imported = cli({"import", "hero sprite.png"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    // The bitmap gets a name of at most eight characters in capitals without the space. The
    // mapping goes to stdout and to import.txt alike.
    EXPECT_EQ(imported.out, "hero sprite.png -> HEROSPRI.BMP\n");
    EXPECT_EQ(readFileText(work.file("import.txt")), "hero sprite.png -> HEROSPRI.BMP\n");
    const EightBit bitmap = readEightBit(work.file("HEROSPRI.BMP"));
    EXPECT_EQ(bitmap.pixels, indices);
    // Each colour is written so that the build's division by 4 gives its nearest 6-bit value.
    for (std::size_t i = 0; i < colours.size(); ++i)
        for (std::size_t c = 0; c < 3; ++c)
            ASSERT_EQ(bitmap.colours[i][c] / 4, nearestSixBit(colours[i][c])) << i;

    ASSERT_EQ(cli({"build", "OUT.RES"}).status, 0);
    // The exported file's name differs from this one in case alone. With the imported bitmap gone,
    // the pixels read below can have come only from the resource.
    fs::remove(work.file("HEROSPRI.BMP"));
    const CliRun exported = cli({"export", "OUT.RES"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    // The export writes the image's name with ".bmp".
    EXPECT_EQ(readEightBit(work.file("HEROSPRI.bmp")).pixels, indices);
}

TEST_F(CliImport, RgbaSpritesShareOnePaletteAndTransparentPixelsTakeTheGivenIndex) {
    const std::uint32_t w = 8, h = 6;
    // Makes an opaque sprite with every fifth pixel clear. The components are multiples of 4 and
    // at most 228, so they need no rounding; a tint of 128 gives the second sprite colours of its
    // own.
    const auto sprite = [&](std::uint8_t tint) {
        Bytes rgba(w * h * 4);
        for (std::size_t i = 0; i < w * h; ++i) {
            // Clear pixels get a colour like the rest, so an import that looked at the colour and
            // not at the alpha would fail below.
            const bool clear = i % 5 == 0;
            rgba[4 * i] = static_cast<std::uint8_t>(4 * (i % 16) + tint);
            rgba[4 * i + 1] = static_cast<std::uint8_t>(100 + tint);
            rgba[4 * i + 2] = 40;
            rgba[4 * i + 3] = clear ? 0 : 255;
        }
        return rgba;
    };
    const Bytes a = sprite(0), b = sprite(128);
    writeRgbaPng(work.file("a.png"), w, h, a);
    writeRgbaPng(work.file("b.png"), w, h, b);
    // Index 0 and an index in the middle of the table. The second round writes the same two
    // bitmaps again, hence --force.
    for (const std::uint8_t transparent : {std::uint8_t{0}, std::uint8_t{9}}) {
        SCOPED_TRACE(int{transparent});
        const CliRun run = cli({"import", "--shared", "--force", "--transparent",
                                std::to_string(transparent), "a.png", "b.png"});
        ASSERT_EQ(run.status, 0) << run.err;
        const EightBit ia = readEightBit(work.file("A.BMP"));
        const EightBit ib = readEightBit(work.file("B.BMP"));
        EXPECT_EQ(ia.colours, ib.colours); // one palette for both
        for (const auto& [image, rgba] : {std::pair{&ia, &a}, std::pair{&ib, &b}}) {
            for (std::size_t i = 0; i < w * h; ++i) {
                const std::uint8_t index = image->pixels[i];
                // A clear pixel must have the reserved index, and further down an opaque one must
                // not. Both directions matter: a mix-up either way would punch holes into the
                // sprite or fill them.
                if (rgba->at(4 * i + 3) == 0) {
                    ASSERT_EQ(index, transparent) << i;
                    continue;
                }
                ASSERT_NE(index, transparent) << i;
                // Few colours, all multiples of 4: each is kept exactly.
                const Rgb8 colour = image->colours[index];
                ASSERT_EQ(colour, (Rgb8{rgba->at(4 * i), rgba->at(4 * i + 1), rgba->at(4 * i + 2)}))
                    << i;
            }
        }
        // The reserved entry is black whatever colours the clear pixels had.
        EXPECT_EQ(ia.colours[transparent], (Rgb8{0, 0, 0}));
    }
    // Packed, the two images show the transparent index where the sprite was clear.
    ASSERT_EQ(cli({"build", "OUT.RES", "--match-palettes"}).status, 0);
}

TEST_F(CliImport, APictureOfManyColoursIsQuantisedToSixBitColours) {
    const std::uint32_t w = 64, h = 48;
    Bytes rgba(w * h * 4);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            // The blue value x * y wraps at 256, which gives far more colours than a palette holds
            // and forces the quantiser to work. The first column is clear.
            std::uint8_t* p = &rgba[4 * (y * w + x)];
            p[0] = static_cast<std::uint8_t>(4 * x);
            p[1] = static_cast<std::uint8_t>(5 * y);
            p[2] = static_cast<std::uint8_t>(x * y);
            p[3] = x == 0 ? 0 : 255;
        }
    writeRgbaPng(work.file("photo.png"), w, h, rgba);
    // Reserves the last index this time, leaving 0 to 254 for the colours.
    const CliRun run = cli({"import", "--transparent", "255", "photo.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    const EightBit image = readEightBit(work.file("PHOTO.BMP"));
    // A table entry is a six-bit value times 4, so nothing is lost when the build divides by 4.
    for (const Rgb8& c : image.colours)
        for (const std::uint8_t v : c)
            ASSERT_EQ(v % 4, 0);
    for (std::uint32_t i = 0; i < w * h; ++i) {
        // An equality of two conditions: index 255 stands in the first column and nowhere else.
        ASSERT_EQ(image.pixels[i] == 255, i % w == 0) << i;
        if (i % w == 0)
            continue;
        // Each pixel's colour lies near the picture's: the quantiser kept the picture.
        const Rgb8 c = image.colours[image.pixels[i]];
        // 48 of 255 for a channel is a loose bound. It catches exchanged channels or rows, not
        // small differences in quality.
        for (int k = 0; k < 3; ++k)
            ASSERT_LE(std::abs(int{c[k]} - int{rgba[4 * i + k]}), 48) << i;
    }
}

TEST_F(CliImport, TrueColourBitmapsAndGivenPalettes) {
    // Four colours of a palette file; the picture uses three of them, one slightly off.
    writeTextFile(work.file("four.gpl"), "GIMP Palette\nName: four\n#\n"
                                         "  0   0   0\tblack\n255   0   0\tred\n"
                                         "  0 255   0\tgreen\n  0   0 255\tblue\n");
    // Six pixels, top row first: red, (0, 250, 3), blue, then red, green, blue. The second is no
    // palette colour and has to take its nearest one, green, entry 2.
    const Bytes rgb{255, 0, 0, 0, 250, 3, 0, 0, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    writeTrueColourBitmap(work.file("rgb24.bmp"), 3, 2, 24, rgb);
    writeTrueColourBitmap(work.file("rgb32.bmp"), 3, 2, 32, rgb);
    const CliRun run = cli({"import", "--palette", "four.gpl", "--transparent", "0", "-o", "out",
                            "rgb24.bmp", "rgb32.bmp"});
    ASSERT_EQ(run.status, 0) << "-o creates the folder: " << run.err;
    for (const char* name : {"out/RGB24.BMP", "out/RGB32.BMP"}) {
        SCOPED_TRACE(name);
        const EightBit image = readEightBit(work.file(name));
        // The 32-bit file has 0 in the fourth byte of its pixels and still gives the same indices,
        // so that byte is not read as alpha.
        EXPECT_EQ(image.pixels, (Bytes{1, 2, 3, 1, 2, 3}));
        EXPECT_EQ(image.colours[1], (Rgb8{255, 0, 0}));
    }
    // An opaque black pixel takes the palette's black entry, never the transparent index,
    // though that entry is black as well.
    writeTextFile(work.file("five.gpl"), "GIMP Palette\nName: five\n#\n"
                                         "  0   0   0\tclear\n255   0   0\tred\n"
                                         "  0 255   0\tgreen\n  0   0 255\tblue\n"
                                         "  0   0   0\tblack\n");
    // One black and one blue pixel. The expected indices are 4, the second black, and 3, blue.
    writeTrueColourBitmap(work.file("dark.bmp"), 2, 1, 24, Bytes{0, 0, 0, 0, 0, 255});
    const CliRun dark =
        cli({"import", "--palette", "five.gpl", "--transparent", "0", "-o", "out", "dark.bmp"});
    ASSERT_EQ(dark.status, 0) << dark.err;
    EXPECT_EQ(readEightBit(work.file("out/DARK.BMP")).pixels, (Bytes{4, 3}));

    // A slot of a resource: the bitmap's colours are the slot's as the game shows them and
    // palette-export writes them (63 becomes 255); the build narrows them back.
    ASSERT_EQ(cli({"build", "PAL.RES"}).status, 1) << "no 8-bit bitmap here yet";
    // The build divides 252 by 4 and stores 63. Widened by 255 / 63 that is shown as 255, the
    // value expected of the imported bitmap.
    writeBitmap(work.file("P.BMP"),
                {.width = 2, .height = 1, .palette = {{0, 0, 0}, {252, 0, 0}, {0, 252, 0}}});
    ASSERT_EQ(cli({"build", "PAL.RES"}).status, 0);
    // RGB24.BMP is in the folder from the first import, so it takes --force to replace it.
    const CliRun slot =
        cli({"import", "--palette", "PAL.RES:0", "--force", "-o", "out", "rgb24.bmp"});
    ASSERT_EQ(slot.status, 0) << slot.err;
    const EightBit image = readEightBit(work.file("out/RGB24.BMP"));
    EXPECT_EQ(image.pixels[0], 1);
    EXPECT_EQ(image.colours[1], (Rgb8{255, 0, 0}));
    ASSERT_EQ(runCli({"-C", work.file("out"), "build", "BACK.RES"}, scratch.path()).status, 0);
    // A stored palette has three components an entry, so position 3 is the red of entry 1: 255 / 4
    // gives 63 again, the same value the slot started with.
    EXPECT_EQ(storedPalette(readFileBytes(work.file("out/BACK.RES")), 0)[3], 63);
    // A slot outside 0 to 9 is named.
    const CliRun ten = cli({"import", "--palette", "PAL.RES:10", "-o", "out", "rgb24.bmp"});
    EXPECT_EQ(ten.status, 1);
    EXPECT_NE(ten.err.find("PAL.RES:10: there is no palette slot 10; the slots are 0 to 9"),
              std::string::npos)
        << ten.err;
}

TEST_F(CliImport, AlphaBecomesTransparentOrOpaqueByThresholdAndMatte) {
    // Stands on both sides of the default threshold of 128. 0, 1 and 127 become transparent, 128
    // and 254 are made opaque and counted as partly transparent, and 255 was opaque already.
    const Bytes alphas{0, 1, 127, 128, 254, 255};
    const Rgb8 colour{200, 100, 40};
    Bytes rgba;
    for (const std::uint8_t a : alphas)
        rgba.insert(rgba.end(), {colour[0], colour[1], colour[2], a});
    writeRgbaPng(work.file("glow.png"), 6, 1, rgba);
    struct Case {
        const char* matte;
        std::optional<Rgb8> over;
    };
    for (const Case c :
         {Case{nullptr, std::nullopt}, {"000000", Rgb8{0, 0, 0}}, {"FF00FF", Rgb8{255, 0, 255}}}) {
        SCOPED_TRACE(c.matte ? c.matte : "no matte");
        std::vector<std::string> args{"import", "--force", "glow.png"};
        // Puts the option right after the word import, ahead of the picture.
        if (c.matte)
            args.insert(args.begin() + 1, {"--matte", c.matte});
        const CliRun run = cli(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "glow.png -> GLOW.BMP: 3 transparent, 2 partly transparent made opaque\n"
                           "all pictures: 3 transparent, 2 partly transparent made opaque\n");
        const EightBit image = readEightBit(work.file("GLOW.BMP"));
        for (std::size_t i = 0; i < alphas.size(); ++i) {
            SCOPED_TRACE(int{alphas[i]});
            if (alphas[i] < 128) {
                EXPECT_EQ(image.pixels[i], 0);
                continue;
            }
            // Index 0 is reserved for the clear pixels by default; an opaque pixel on it would
            // vanish.
            ASSERT_NE(image.pixels[i], 0);
            const Rgb8 shown = image.colours[image.pixels[i]];
            const double a = alphas[i] / 255.0;
            for (std::size_t k = 0; k < 3; ++k) {
                // With a matte the colour is mixed by its alpha: red 200 at alpha 128 over black
                // gives 200 * 128 / 255, about 100. Without one the colour stays 200 and the alpha
                // is dropped.
                const double expected = c.over ? colour[k] * a + (*c.over)[k] * (1 - a) : colour[k];
                // In the archive's six bits: within rounding of the composite.
                EXPECT_NEAR(shown[k] / 4, expected * 63 / 255, 0.75) << k;
            }
        }
    }
    // The threshold moves the line; 0 keeps every pixel.
    const CliRun none = cli({"import", "--force", "--alpha-threshold", "0", "glow.png"});
    ASSERT_EQ(none.status, 0) << none.err;
    // At threshold 0 even the pixel of alpha 0 counts as opaque, so index 0 is not used at all.
    EXPECT_EQ(std::ranges::count(readEightBit(work.file("GLOW.BMP")).pixels, 0), 0);
    const CliRun most = cli({"import", "--force", "--alpha-threshold", "255", "glow.png"});
    ASSERT_EQ(most.status, 0) << most.err;
    // At 255 one pixel of the six, the one of alpha 255, stays opaque.
    EXPECT_EQ(std::ranges::count(readEightBit(work.file("GLOW.BMP")).pixels, 0), 5);
}

TEST_F(CliImport, IndexedPngsGiveEveryTransparentEntryTheTransparentIndexAndNoOpaquePixel) {
    std::vector<Rgb8> colours(256);
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = {static_cast<std::uint8_t>(4 * (i % 64)), static_cast<std::uint8_t>(255 - i),
                      static_cast<std::uint8_t>(i / 64 * 40)};
    struct Case {
        const char* name;
        Bytes indices;
        // Maps a palette entry to its alpha. A value of 40 is below the default threshold and
        // counts as transparent just like 0.
        std::map<std::size_t, std::uint8_t> alpha; // tRNS values other than 255
    };
    // The pictures use entries 0 and 255 as ordinary colours, and these are the two indices
    // --transparent is given below. An opaque pixel there has to move to another entry and keep
    // its colour.
    const std::vector<Case> cases{
        {"entry 0 transparent", {0, 1, 2, 0, 255, 7}, {{0, 0}}},
        {"entry 5 transparent", {0, 5, 5, 0}, {{5, 0}}},
        {"two transparent entries", {3, 5, 1, 2, 5, 255}, {{3, 0}, {5, 40}}},
        {"opaque pixels on both indices", {0, 255, 9, 255, 0}, {{9, 0}}},
    };
    for (const Case& c : cases) {
        // Starts with every entry opaque and then puts in the exceptions of the case.
        Bytes alpha(256, 255);
        for (const auto& [entry, value] : c.alpha)
            alpha[entry] = value;
        const auto width = static_cast<std::uint32_t>(c.indices.size());
        writePalettePng(work.file("sprite.png"), width, 1, c.indices, colours, alpha);
        for (const std::uint8_t transparent : {std::uint8_t{0}, std::uint8_t{255}}) {
            SCOPED_TRACE(std::string(c.name) + ", --transparent " + std::to_string(transparent));
            const CliRun run = cli(
                {"import", "--force", "--transparent", std::to_string(transparent), "sprite.png"});
            ASSERT_EQ(run.status, 0) << run.err;
            std::size_t clear = 0;
            const EightBit image = readEightBit(work.file("SPRITE.BMP"));
            for (std::size_t i = 0; i < c.indices.size(); ++i) {
                const std::uint8_t entry = c.indices[i];
                // Decides by the source entry's alpha and not by its number: with entries 3 and 5
                // both transparent, pixels of either must end on the one reserved index.
                if (alpha[entry] < 128) {
                    EXPECT_EQ(image.pixels[i], transparent) << i;
                    ++clear;
                    continue;
                }
                EXPECT_NE(image.pixels[i], transparent) << i;
                // Compares colours and not indices, because an entry may have been moved out of
                // the way. Both sides are in six bits, the precision the resource keeps.
                for (std::size_t k = 0; k < 3; ++k)
                    EXPECT_EQ(image.colours[image.pixels[i]][k] / 4,
                              nearestSixBit(colours[entry][k]))
                        << i;
            }
            // The count is of clear pixels and not of transparent entries: for entries {0, 5, 5,
            // 0} with entry 5 transparent it is 2.
            EXPECT_NE(run.out.find(": " + std::to_string(clear) + " transparent"),
                      std::string::npos)
                << run.out;
        }
    }
}

TEST_F(CliImport, ColoursAreRoundedToTheNearestSixBitValueInTheArchive) {
    // 130 and 254 are 32 and 63 widened by 255 / 63; cutting 7 would give 1.
    writePalettePng(work.file("tint.png"), 2, 1, {0, 1}, {{0, 0, 0}, {7, 130, 254}}, {});
    ASSERT_EQ(cli({"import", "tint.png"}).status, 0);
    ASSERT_EQ(cli({"build", "OUT.RES"}).status, 0);
    // Positions 3 to 5 are entry 1. In six bits, 7 * 63 / 255 is 1.7 and rounds to 2, 130 gives
    // 32.1 and 254 gives 62.8, so 32 and 63 are stored.
    const Palette slot = storedPalette(readFileBytes(work.file("OUT.RES")), 0);
    EXPECT_EQ(slot[3], 2);
    EXPECT_EQ(slot[4], 32);
    EXPECT_EQ(slot[5], 63);
}

TEST_F(CliImport, BadTransparencyAndJobOptionsAreUsageErrorsThatWriteNothing) {
    writeRgbaPng(work.file("a.png"), 1, 1, {1, 2, 3, 255});
    // The thresholds lie just outside 0 to 255, or are empty. A matte is six hexadecimal digits
    // without a leading #, so five digits, a G and the # are refused in turn.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--alpha-threshold", "256"},
          {"--alpha-threshold", "-1"},
          {"--alpha-threshold", ""},
          {"--matte", "FF00F"},
          {"--matte", "FF00FG"},
          {"--matte", "#FF00FF"},
          {"--transparent", "256"},
          {"--jobs", "0"},
          {"--jobs", "two"}}) {
        SCOPED_TRACE(options[0] + " " + options[1]);
        std::vector<std::string> args{"import"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back("a.png");
        const CliRun run = cli(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("usage:"), std::string::npos) << run.err;
        // The options are checked before the picture is turned into anything, so neither the
        // bitmap nor the mapping file may appear.
        EXPECT_FALSE(fs::exists(work.file("A.BMP")));
        EXPECT_FALSE(fs::exists(work.file("import.txt")));
    }
}

/// A 16 x 16 sprite of 60 colours of one family (red, green or blue the strongest), with three
/// clear pixels; `variant` shifts the colours within the family.
Bytes familySprite(std::size_t family, std::size_t variant) {
    // The numbers are chosen so that a family fits one palette: four variants of 60 colours make
    // 240, which leaves room for the transparent index in 256. Three families together make 720
    // and do not fit.
    Bytes rgba;
    for (std::size_t i = 0; i < 256; ++i) {
        const std::size_t j = i % 60;
        std::array<std::uint8_t, 3> c{};
        // j splits into ten steps of the strong channel, 140 to 230, and six steps of the next
        // one. That makes the 60 colours.
        c[family] = static_cast<std::uint8_t>(140 + (j % 10) * 10);
        // The steps are 16 apart and a variant adds 4, so variants 0 to 3 fall between the steps
        // and share no colour. For j = 25 and variant 3 the value is 2 * 16 + 12 = 44.
        c[(family + 1) % 3] = static_cast<std::uint8_t>((j / 10) * 16 + variant * 4);
        c[(family + 2) % 3] = 30;
        rgba.insert(rgba.end(), {c[0], c[1], c[2], static_cast<std::uint8_t>(i < 3 ? 0 : 255)});
    }
    return rgba;
}

/// The mean squared error per opaque channel of a written bitmap against its source.
double meanSquaredError(const EightBit& image, const Bytes& rgba) {
    // Expects both pictures in the same size and row order, with at least one opaque pixel; with
    // none, the sum would be divided by zero.
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        // A clear pixel shows the reserved entry's colour, which says nothing about how well the
        // palette fits.
        if (rgba[4 * i + 3] == 0)
            continue;
        for (std::size_t k = 0; k < 3; ++k) {
            const double d =
                static_cast<double>(image.colours[image.pixels[i]][k]) - rgba[4 * i + k];
            sum += d * d;
            ++n;
        }
    }
    return sum / static_cast<double>(n);
}

TEST_F(CliImport, PalettesAreSharedWithinColourFamiliesAndFitTheResourcesSlots) {
    std::vector<std::string> names;
    std::vector<Bytes> sprites;
    for (std::size_t k = 0; k < 12; ++k) {
        // The families interleaved, so that the order of the inputs does not group them.
        sprites.push_back(familySprite(k % 3, k / 3));
        names.push_back("s" + std::to_string(k) + ".png");
        writeRgbaPng(work.file(names.back()), 16, 16, sprites.back());
    }
    std::vector<std::string> args{"import", "--palettes", "3", "--json"};
    args.insert(args.end(), names.begin(), names.end());
    const CliRun run = cli(args);
    ASSERT_EQ(run.status, 0) << run.err;
    // The palette's number is read from import.txt and then looked for in the JSON output too, so
    // the two reports must agree.
    const std::string mapping = readFileText(work.file("import.txt"));
    std::vector<std::string> groups;
    for (std::size_t k = 0; k < 12; ++k) {
        const std::string line = names[k] + " -> S" + std::to_string(k) + ".BMP (palette ";
        const auto at = mapping.find(line);
        ASSERT_NE(at, std::string::npos) << mapping;
        // One character is enough, since three palettes have one-digit numbers.
        groups.push_back(mapping.substr(at + line.size(), 1));
        EXPECT_NE(run.out.find("\"input\": \"" + names[k] + "\", \"output\": \"S" +
                               std::to_string(k) + ".BMP\", \"palette\": " + groups.back()),
                  std::string::npos)
            << run.out;
    }
    for (std::size_t k = 0; k < 12; ++k) {
        SCOPED_TRACE(k);
        // Pictures 0, 1 and 2 are one of each family and stand for it: picture 7 has to share the
        // palette of picture 1.
        EXPECT_EQ(groups[k], groups[k % 3]); // one palette a family
        if (k < 3) {
            // For k = 0, 1, 2 this compares 0 with 1, 1 with 2 and 2 with 0, so the three families
            // have three different palettes.
            EXPECT_NE(groups[k], groups[(k + 1) % 3]);
        }
        const EightBit image = readEightBit(work.file("S" + std::to_string(k) + ".BMP"));
        EXPECT_EQ(image.colours,
                  readEightBit(work.file("S" + std::to_string(k % 3) + ".BMP")).colours);
    }
    // The bitmaps have to go through a strict build as well, with equal palettes matched to one
    // slot.
    const CliRun built = cli({"build", "OUT.RES", "--match-palettes", "--strict"});
    EXPECT_EQ(built.status, 0) << built.err;

    // Against a palette a picture and one for everything: as good as the first, far better
    // than the second.
    for (const char* folder : {"own", "one"}) {
        // Imports the same pictures twice more into folders of their own, so the bitmaps made with
        // three palettes stay for the comparison.
        std::vector<std::string> again{"import", "-o", folder};
        if (std::string(folder) == "one")
            again.insert(again.end(), {"--palettes", "1"});
        again.insert(again.end(), names.begin(), names.end());
        ASSERT_EQ(cli(again).status, 0);
    }
    for (std::size_t k = 0; k < 12; ++k) {
        SCOPED_TRACE(k);
        const std::string bmp = "S" + std::to_string(k) + ".BMP";
        const double grouped = meanSquaredError(readEightBit(work.file(bmp)), sprites[k]);
        const double own = meanSquaredError(readEightBit(work.file("own/" + bmp)), sprites[k]);
        const double shared = meanSquaredError(readEightBit(work.file("one/" + bmp)), sprites[k]);
        // A picture's 60 colours fit its own palette, and the 240 of its family fit the shared
        // one, so sharing may cost next to nothing. With 720 colours in one palette the error has
        // to be more than twice as large.
        EXPECT_LE(grouped, own + 1.0);
        EXPECT_LT(grouped * 2, shared);
    }
}

TEST_F(CliImport, GroupByFolderGivesEachFolderOnePalette) {
    for (const char* folder : {"level1", "level2"})
        fs::create_directory(work.file(folder));
    // a and b have different colour families on purpose: grouping by colour would part them, so a
    // common palette can come only from their folder.
    writeRgbaPng(work.file("level1/a.png"), 16, 16, familySprite(0, 0));
    writeRgbaPng(work.file("level1/b.png"), 16, 16, familySprite(1, 0));
    writeRgbaPng(work.file("level2/c.png"), 16, 16, familySprite(2, 0));
    const CliRun run =
        cli({"import", "--group-by-folder", "level1/a.png", "level2/c.png", "level1/b.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    // c stands between a and b on the command line, and b still gets palette 0. The output keeps
    // the order of the inputs, and the last line adds up 3 * 3 clear pixels.
    EXPECT_EQ(run.out, "level1/a.png -> A.BMP (palette 0): 3 transparent, 0 partly transparent "
                       "made opaque\n"
                       "level2/c.png -> C.BMP (palette 1): 3 transparent, 0 partly transparent "
                       "made opaque\n"
                       "level1/b.png -> B.BMP (palette 0): 3 transparent, 0 partly transparent "
                       "made opaque\n"
                       "all pictures: 9 transparent, 0 partly transparent made opaque\n");
    EXPECT_EQ(readEightBit(work.file("A.BMP")).colours, readEightBit(work.file("B.BMP")).colours);
    EXPECT_NE(readEightBit(work.file("A.BMP")).colours, readEightBit(work.file("C.BMP")).colours);

    // More folders than palette slots: refused, nothing written.
    std::vector<std::string> args{"import", "--group-by-folder", "-o", "out"};
    // Eleven folders need eleven palettes, and a resource has the ten slots 0 to 9.
    for (int k = 0; k < 11; ++k) {
        const std::string folder = "f" + std::to_string(k);
        fs::create_directory(work.file(folder));
        writeRgbaPng(work.file(folder + "/p.png"), 1, 1, {1, 2, 3, 255});
        args.push_back(folder + "/p.png");
    }
    const CliRun many = cli(args);
    EXPECT_EQ(many.status, 1);
    EXPECT_NE(many.err.find("11 folders"), std::string::npos) << many.err;
    // The refusal comes before the output folder is made, not just before the first bitmap.
    EXPECT_FALSE(fs::exists(work.file("out")));
}

TEST_F(CliImport, BadPaletteChoicesAreUsageErrorsThatWriteNothing) {
    writeRgbaPng(work.file("a.png"), 1, 1, {1, 2, 3, 255});
    for (const std::vector<std::string>& options : {std::vector<std::string>{"--palettes", "0"},
                                                    {"--palettes", "11"},
                                                    {"--palettes", "three"},
                                                    {"--palettes", "3", "--shared"},
                                                    {"--palettes", "3", "--group-by-folder"},
                                                    {"--shared", "--palette", "x.gpl"},
                                                    {"--group-by-folder", "--shared"}}) {
        // Both entries exist in each list: an option with its value, or two options that exclude
        // each other. 0 and 11 are the numbers next to the range of one to ten palettes.
        SCOPED_TRACE(options[0] + " " + options[1]);
        std::vector<std::string> args{"import", "-o", "out"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back("a.png");
        const CliRun run = cli(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("usage:"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(work.file("out")));
    }
}

TEST_F(CliImport, EightBitBitmapsAreTakenAsTheyAreOrRemapped) {
    // Bottom-up, top-down, 12-byte header and RLE8: the same picture each time.
    const Bytes pixels{0, 1, 2, 1, 2, 0};
    const std::vector<Rgb> table{{0, 0, 0}, {7, 130, 254}, {255, 0, 0}};
    const std::vector<std::uint8_t> runs = rle8Runs(3, 2, pixels);
    struct Case {
        const char* name;
        BitmapRecipe recipe;
    };
    // A negative height means the rows are stored from the top. The 12-byte header is the older
    // form with 16-bit sizes and three-byte colours, and the last case has its pixels as runs. The
    // differences must be gone after the import.
    const std::vector<Case> cases{
        {"up.bmp", {.width = 3, .height = 2, .pixels = pixels, .palette = table}},
        {"down.bmp", {.width = 3, .height = -2, .pixels = pixels, .palette = table}},
        {"core.bmp", {.width = 3, .height = 2, .pixels = pixels, .palette = table, .biSize = 12}},
        {"runs.bmp",
         {.width = 3,
          .height = 2,
          .pixels = pixels,
          .palette = table,
          .biCompression = kRle8,
          .pixelData = runs}},
    };
    std::vector<std::string> args{"import", "-o", "out"};
    for (const Case& c : cases) {
        writeBitmap(work.file(c.name), c.recipe);
        args.push_back(c.name);
    }
    const CliRun run = cli(args);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* name : {"out/UP.BMP", "out/DOWN.BMP", "out/CORE.BMP", "out/RUNS.BMP"}) {
        SCOPED_TRACE(name);
        const EightBit image = readEightBit(work.file(name));
        // No remapping takes place here. The opaque pixels of entry 0 keep index 0, unlike under
        // --shared further down.
        EXPECT_EQ(image.pixels, pixels);
        // Rounded: the build makes (2, 32, 63) of it, where cutting gave (1, 32, 63).
        EXPECT_EQ(image.colours[1], (Rgb8{8, 130, 254}));
        // Of entry 1 the 7 changed to 8, since 7 rounds to 2 in six bits and 8 / 4 is 2. 130 and
        // 254 divide to 32 and 63 as they are, and 255 to 63.
        EXPECT_EQ(image.colours[2], (Rgb8{255, 0, 0}));
    }

    // Under --shared the bitmap shares the palette of the other pictures.
    writeRgbaPng(work.file("green.png"), 2, 1, {0, 200, 0, 255, 0, 100, 0, 255});
    const CliRun shared = cli({"import", "--shared", "-o", "both", "up.bmp", "green.png"});
    ASSERT_EQ(shared.status, 0) << shared.err;
    const EightBit up = readEightBit(work.file("both/UP.BMP"));
    const EightBit green = readEightBit(work.file("both/GREEN.BMP"));
    EXPECT_EQ(up.colours, green.colours);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        EXPECT_NE(up.pixels[i], 0) << i; // the transparent index: no opaque pixel on it
        // Looks the colour up through the source's own table, because the indices have changed and
        // just the colours, in six bits, have to match.
        const Rgb source = table[pixels[i]];
        const Rgb8 shown = up.colours[up.pixels[i]];
        EXPECT_EQ(shown[0] / 4, nearestSixBit(source.red)) << i;
        EXPECT_EQ(shown[1] / 4, nearestSixBit(source.green)) << i;
        EXPECT_EQ(shown[2] / 4, nearestSixBit(source.blue)) << i;
    }
}

TEST_F(CliImport, PicturesPastTheLimitAreRefusedWithTheirSizeAndTheLimit) {
    // Far too wide, one row too high, and too wide as a bitmap, so both directions and both file
    // kinds meet the limit of 1024 x 768.
    writeRgbaPng(work.file("huge.png"), 5000, 1, Bytes(5000 * 4, 255));
    writeRgbaPng(work.file("tall.png"), 1, 769, Bytes(769 * 4, 255));
    writeBitmap(work.file("wide.bmp"), {.width = 1100, .height = 1});
    const CliRun run = cli({"import", "huge.png", "tall.png", "wide.bmp"});
    EXPECT_EQ(run.status, 1);
    for (const char* text : {"huge.png not imported: larger than 1024 x 768 (5000 x 1)",
                             "tall.png not imported: larger than 1024 x 768 (1 x 769)",
                             "wide.bmp not imported: larger than 1024 x 768 (1100 x 1)"})
        EXPECT_NE(run.err.find(text), std::string::npos) << text << "\n" << run.err;
    // The refusal must be in the program's own words, with size and limit, and not a message of
    // libpng about the PNG's header chunk.
    EXPECT_EQ(run.err.find("IHDR"), std::string::npos) << run.err;
}

TEST_F(CliImport, RefusedInputsAreListedWithTheirReasonsAndNothingIsOverwritten) {
    writeTextFile(work.file("notes.png"), "not a picture");
    // This bitmap is already in the folder the import writes to, so as an input it is its own
    // target and is refused without --force.
    writeBitmap(work.file("EIGHT.BMP"), {});
    // One pixel past the allowed width of 1024.
    Bytes wide(1025 * 4, 255);
    writeRgbaPng(work.file("wide.png"), 1025, 1, wide);
    writeRgbaPng(work.file("ok.png"), 1, 1, {1, 2, 3, 255});
    writeTextFile(work.file("OK.BMP"), "an older file");
    // Four of the five inputs are refused. The good one in the middle is still imported, and the
    // status is 1 all the same.
    const CliRun run = cli({"import", "notes.png", "EIGHT.BMP", "wide.png", "ok.png", "gone.png"});
    EXPECT_EQ(run.status, 1);
    for (const char* text : {"notes.png not imported: not a PNG or bitmap file",
                             "EIGHT.BMP not imported: EIGHT.BMP exists (--force replaces it)",
                             "wide.png not imported: larger than 1024 x 768 (1025 x 1)",
                             "gone.png not imported: cannot be opened"})
        EXPECT_NE(run.err.find(text), std::string::npos) << text << "\n" << run.err;
    // A bitmap the manifest does not give to the picture is never replaced: it takes a free name.
    EXPECT_EQ(run.out, "ok.png -> OK~1.BMP\n");
    EXPECT_EQ(readFileText(work.file("OK.BMP")), "an older file");
    // The mapping file lists what was written and leaves out the refused inputs.
    EXPECT_EQ(readFileText(work.file("import.txt")), "ok.png -> OK~1.BMP\n");

    // A bitmap of the folder given as a picture is replaced in place with --force, never copied
    // under a free name that the next build would pack a second time.
    const CliRun forced = cli({"import", "--force", "EIGHT.BMP"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(forced.out, "EIGHT.BMP -> EIGHT.BMP\n");
    EXPECT_FALSE(fs::exists(work.file("EIGHT~1.BMP")));
    // The second import adds its line and keeps the one from the run before.
    EXPECT_EQ(readFileText(work.file("import.txt")),
              "ok.png -> OK~1.BMP\nEIGHT.BMP -> EIGHT.BMP\n");

    // Long names that shorten alike get names of their own.
    writeRgbaPng(work.file("a long name one.png"), 1, 1, {1, 2, 3, 255});
    writeRgbaPng(work.file("a-long-name-one.png"), 1, 1, {1, 2, 3, 255});
    const CliRun names = cli({"import", "a long name one.png", "a-long-name-one.png"});
    ASSERT_EQ(names.status, 0) << names.err;
    // Both names shorten to ALONAONE. The second gives up its last two characters for ~1, which
    // keeps it at eight.
    EXPECT_EQ(names.out, "a long name one.png -> ALONAONE.BMP\n"
                         "a-long-name-one.png -> ALONAO~1.BMP\n");
    EXPECT_TRUE(fs::exists(work.file("ALONAO~1.BMP")));
}

} // namespace
} // namespace pixva::test
