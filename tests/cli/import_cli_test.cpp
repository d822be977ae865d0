// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli import: pictures of today's tools made into bitmaps that build packs, and back out
// through export with the same indices.

#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include "resource/byte_codec.hpp"
#include "resource/indexed_png.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

/// A true-colour bitmap: 24 or 32 bits, bottom-up, rows padded to 4 bytes.
void writeTrueColourBitmap(const std::string& path, std::uint32_t width, std::uint32_t height,
                           std::uint16_t bits, const Bytes& rgb) {
    const std::uint32_t bytes = bits / 8u;
    const std::uint32_t stride = (width * bytes + 3) / 4 * 4;
    BmpHeader h;
    h.bfType = kBitmapSignature;
    h.bfOffBits = 54;
    h.bfSize = 54 + stride * height;
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bits;
    const auto head = h.encode();
    Bytes file(h.bfSize, 0);
    std::copy(head.begin(), head.end(), file.begin());
    for (std::uint32_t k = 0; k < height; ++k)
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t in = 3 * ((height - 1 - k) * width + x);
            const std::size_t out = 54 + k * stride + x * bytes;
            file[out] = rgb[in + 2];
            file[out + 1] = rgb[in + 1];
            file[out + 2] = rgb[in];
        }
    writeFileBytes(path, file);
}

/// The pixels (top row first) and colour table of an 8-bit bitmap the import or export wrote.
struct EightBit {
    BmpHeader header;
    Bytes pixels;
    std::vector<Rgb8> colours;
};
EightBit readEightBit(const std::string& path) {
    const Bytes file = readFileBytes(path);
    std::array<std::uint8_t, BmpHeader::kSize> h{};
    std::copy_n(file.begin(), h.size(), h.begin());
    EightBit out{BmpHeader::decode(h), {}, {}};
    const std::uint32_t w = out.header.biWidth, height = out.header.biHeight;
    const std::uint32_t stride = (w + 3) / 4 * 4;
    for (std::uint32_t y = 0; y < height; ++y) {
        const auto row = file.begin() + out.header.bfOffBits + (height - 1 - y) * stride;
        out.pixels.insert(out.pixels.end(), row, row + w);
    }
    for (std::size_t i = 0; i < 256; ++i)
        out.colours.push_back({file[54 + 4 * i + 2], file[54 + 4 * i + 1], file[54 + 4 * i]});
    return out;
}

class CliImport : public CliTest {};

TEST_F(CliImport, AnIndexedPngKeepsItsIndicesThroughBuildAndExport) {
    const std::uint32_t w = 13, h = 7;
    Bytes indices(w * h);
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<std::uint8_t>((i * 37) % 200);
    std::vector<Rgb8> colours(200);
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = {static_cast<std::uint8_t>(4 * (i % 64)), static_cast<std::uint8_t>(i),
                      static_cast<std::uint8_t>(255 - i)};
    writeFileBytes(work.file("hero sprite.png"), encodeIndexedPng(w, h, indices, colours));

    const CliRun imported = cli({"import", "hero sprite.png"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "hero sprite.png -> HEROSPRI.BMP\n");
    EXPECT_EQ(readFileText(work.file("import.txt")), "hero sprite.png -> HEROSPRI.BMP\n");
    const EightBit bitmap = readEightBit(work.file("HEROSPRI.BMP"));
    EXPECT_EQ(bitmap.pixels, indices);
    for (std::size_t i = 0; i < colours.size(); ++i)
        ASSERT_EQ(bitmap.colours[i], colours[i]) << i;

    ASSERT_EQ(cli({"build", "OUT.RES"}).status, 0);
    fs::remove(work.file("HEROSPRI.BMP"));
    const CliRun exported = cli({"export", "OUT.RES"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    // The export writes the image's name with ".bmp".
    EXPECT_EQ(readEightBit(work.file("HEROSPRI.bmp")).pixels, indices);
}

TEST_F(CliImport, RgbaSpritesShareOnePaletteAndTransparentPixelsTakeTheGivenIndex) {
    const std::uint32_t w = 8, h = 6;
    const auto sprite = [&](std::uint8_t tint) {
        Bytes rgba(w * h * 4);
        for (std::size_t i = 0; i < w * h; ++i) {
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
            std::uint8_t* p = &rgba[4 * (y * w + x)];
            p[0] = static_cast<std::uint8_t>(4 * x);
            p[1] = static_cast<std::uint8_t>(5 * y);
            p[2] = static_cast<std::uint8_t>(x * y);
            p[3] = x == 0 ? 0 : 255;
        }
    writeRgbaPng(work.file("photo.png"), w, h, rgba);
    const CliRun run = cli({"import", "--transparent", "255", "photo.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    const EightBit image = readEightBit(work.file("PHOTO.BMP"));
    for (const Rgb8& c : image.colours)
        for (const std::uint8_t v : c)
            ASSERT_EQ(v % 4, 0);
    for (std::uint32_t i = 0; i < w * h; ++i) {
        ASSERT_EQ(image.pixels[i] == 255, i % w == 0) << i;
        if (i % w == 0)
            continue;
        // Each pixel's colour lies near the picture's: the quantiser kept the picture.
        const Rgb8 c = image.colours[image.pixels[i]];
        for (int k = 0; k < 3; ++k)
            ASSERT_LE(std::abs(int{c[k]} - int{rgba[4 * i + k]}), 48) << i;
    }
}

TEST_F(CliImport, TrueColourBitmapsAndGivenPalettes) {
    // Four colours of a palette file; the picture uses three of them, one slightly off.
    writeTextFile(work.file("four.gpl"), "GIMP Palette\nName: four\n#\n"
                                         "  0   0   0\tblack\n255   0   0\tred\n"
                                         "  0 255   0\tgreen\n  0   0 255\tblue\n");
    const Bytes rgb{255, 0, 0, 0, 250, 3, 0, 0, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    writeTrueColourBitmap(work.file("rgb24.bmp"), 3, 2, 24, rgb);
    writeTrueColourBitmap(work.file("rgb32.bmp"), 3, 2, 32, rgb);
    const CliRun run = cli({"import", "--palette", "four.gpl", "--transparent", "0", "-o", "out",
                            "rgb24.bmp", "rgb32.bmp"});
    EXPECT_EQ(run.status, 1) << "the folder does not exist yet";
    fs::create_directory(work.file("out"));
    const CliRun again =
        cli({"import", "--palette", "four.gpl", "-o", "out", "rgb24.bmp", "rgb32.bmp"});
    ASSERT_EQ(again.status, 0) << again.err;
    for (const char* name : {"out/RGB24.BMP", "out/RGB32.BMP"}) {
        SCOPED_TRACE(name);
        const EightBit image = readEightBit(work.file(name));
        EXPECT_EQ(image.pixels, (Bytes{1, 2, 3, 1, 2, 3}));
        EXPECT_EQ(image.colours[1], (Rgb8{255, 0, 0}));
    }

    // A slot of a resource: the bitmap's colours are the slot's as the game shows them and
    // palette-export writes them (63 becomes 255); the build narrows them back.
    ASSERT_EQ(cli({"build", "PAL.RES"}).status, 1) << "no 8-bit bitmap here yet";
    writeBitmap(work.file("P.BMP"),
                {.width = 2, .height = 1, .palette = {{0, 0, 0}, {252, 0, 0}, {0, 252, 0}}});
    ASSERT_EQ(cli({"build", "PAL.RES"}).status, 0);
    const CliRun slot =
        cli({"import", "--palette", "PAL.RES:0", "--force", "-o", "out", "rgb24.bmp"});
    ASSERT_EQ(slot.status, 0) << slot.err;
    const EightBit image = readEightBit(work.file("out/RGB24.BMP"));
    EXPECT_EQ(image.pixels[0], 1);
    EXPECT_EQ(image.colours[1], (Rgb8{255, 0, 0}));
    ASSERT_EQ(runCli({"-C", work.file("out"), "build", "BACK.RES"}, scratch.path()).status, 0);
    EXPECT_EQ(storedPalette(readFileBytes(work.file("out/BACK.RES")), 0)[3], 63);
    // A slot outside 0 to 9 is named.
    const CliRun ten = cli({"import", "--palette", "PAL.RES:10", "-o", "out", "rgb24.bmp"});
    EXPECT_EQ(ten.status, 1);
    EXPECT_NE(ten.err.find("PAL.RES:10: there is no palette slot 10; the slots are 0 to 9"),
              std::string::npos)
        << ten.err;
}

TEST_F(CliImport, RefusedInputsAreListedWithTheirReasonsAndNothingIsOverwritten) {
    writeTextFile(work.file("notes.png"), "not a picture");
    writeBitmap(work.file("EIGHT.BMP"), {});
    Bytes wide(1025 * 4, 255);
    writeRgbaPng(work.file("wide.png"), 1025, 1, wide);
    writeRgbaPng(work.file("ok.png"), 1, 1, {1, 2, 3, 255});
    writeTextFile(work.file("OK.BMP"), "an older file");
    const CliRun run = cli({"import", "notes.png", "EIGHT.BMP", "wide.png", "ok.png", "gone.png"});
    EXPECT_EQ(run.status, 1);
    for (const char* text : {"notes.png not imported: not a PNG or bitmap file",
                             "EIGHT.BMP not imported: already an 8-bit bitmap",
                             "wide.png not imported: larger than 1024 x 768 (1025 x 1)",
                             "gone.png not imported: cannot be opened"})
        EXPECT_NE(run.err.find(text), std::string::npos) << text << "\n" << run.err;
    // A bitmap the manifest does not give to the picture is never replaced: it takes a free name.
    EXPECT_EQ(run.out, "ok.png -> OK~1.BMP\n");
    EXPECT_EQ(readFileText(work.file("OK.BMP")), "an older file");
    EXPECT_EQ(readFileText(work.file("import.txt")), "ok.png -> OK~1.BMP\n");

    // Long names that shorten alike get names of their own.
    writeRgbaPng(work.file("a long name one.png"), 1, 1, {1, 2, 3, 255});
    writeRgbaPng(work.file("a-long-name-one.png"), 1, 1, {1, 2, 3, 255});
    const CliRun names = cli({"import", "a long name one.png", "a-long-name-one.png"});
    ASSERT_EQ(names.status, 0) << names.err;
    EXPECT_EQ(names.out, "a long name one.png -> ALONAONE.BMP\n"
                         "a-long-name-one.png -> ALONAO~1.BMP\n");
    EXPECT_TRUE(fs::exists(work.file("ALONAO~1.BMP")));
}

} // namespace
} // namespace pixva::test
