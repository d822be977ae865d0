// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli show, run as the real binary on resources that pixva-cli build made: the PNG of the
// frame, the refusals, and the picture on a pseudo-terminal until a key is pressed.

#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/pty_terminal.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include "platform/files/file_stream.hpp"
#include "platform/video/frame_image.hpp"
#include "platform/video/frame_png.hpp"

#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <filesystem>

namespace pixva::test {
namespace {

class CliShow : public CliTest {
  protected:
    // The bitmaps must be in the work folder before the call, because the command names only the
    // resource. A failing ASSERT returns from this helper and not from the test that called it.
    void build(bool hiRes) {
        std::vector<std::string> args{"build", "OUT.RES"};
        if (hiRes)
            args.push_back("--hires");
        const CliRun run = cli(args);
        ASSERT_EQ(run.status, 0) << run.err;
    }
    // ADD_FAILURE is used because the fatal gtest assertions need a function that returns void.
    // The early return keeps the empty optional from being dereferenced.
    FrameImage png(const std::string& name) {
        const auto bytes = readFileBytes(work.file(name));
        auto image = decodePng(bytes);
        if (!image) {
            ADD_FAILURE() << name << " is no PNG";
            return {};
        }
        return *image;
    }
    /// The bitmap's pixels through its palette as the resource keeps it and the card shows it,
    /// at the top left of a frame of colour 0.
    static void expectFrameShows(const FrameImage& frame, const BitmapRecipe& recipe,
                                 std::uint16_t frameWidth, std::uint16_t frameHeight,
                                 const BitmapRecipe* paletteFrom = nullptr) {
        ASSERT_EQ(frame.width, frameWidth);
        ASSERT_EQ(frame.height, frameHeight);
        // The colours come from another bitmap's palette when the image is displayed with a
        // palette that is not its own.
        const Palette palette = sixBitPalette(paletteFrom ? *paletteFrom : recipe);
        const auto pixels = bitmapPixels(recipe);
        const auto width = static_cast<std::size_t>(recipe.width);
        const auto height = static_cast<std::size_t>(recipe.height);
        for (std::size_t y = 0; y < frameHeight; ++y)
            for (std::size_t x = 0; x < frameWidth; ++x) {
                // Pixels lie row by row without padding. For a 37 x 21 bitmap, x = 36, y = 20 is
                // element 20 * 37 + 36 = 776, the last of 777; x = 37 is already surround and
                // takes index 0, whose colour comes from the palette and need not be black.
                const std::size_t index = (x < width && y < height) ? pixels[y * width + x] : 0;
                for (std::size_t c = 0; c < 3; ++c)
                    ASSERT_EQ(frame.rgb[(y * frameWidth + x) * 3 + c],
                              widenSixBit(palette[3 * index + c]))
                        << x << "," << y << " channel " << c;
            }
    }
};

TEST_F(CliShow, PngOfAMode13hImageIsTheBitmapThroughItsPalette) {
    const BitmapRecipe recipe{.width = 37, .height = 21, .seed = 5};
    writeBitmap(work.file("SMALL.BMP"), recipe);
    build(false);

    // The name is typed in lower case and without its extension, yet has to find the image made
    // from SMALL.BMP.
    const CliRun run = cli({"show", "OUT.RES", "small", "--png", "small.png"});

    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    expectFrameShows(png("small.png"), recipe, 320, 200);
}

TEST_F(CliShow, PngWithATransparentIndexMakesThatEntryClear) {
    writeBitmap(work.file("SMALL.BMP"), {.width = 4, .height = 3, .seed = 5});
    build(false);
    ASSERT_EQ(cli({"show", "OUT.RES", "small", "--png", "small.png", "--transparent", "0"}).status,
              0);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const auto bytes = readFileBytes(work.file("small.png"));
    ASSERT_NE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()), 0);
    // The format is set between the two libpng calls: the first fills the image structure from the
    // PNG header, and PNG_IMAGE_SIZE then needs the RGBA format to give four bytes per pixel.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr), 0);
    // The frame around the image is colour 0: clear; the image's pixels are opaque or clear
    // by their index.
    const auto pixels = bitmapPixels({.width = 4, .height = 3, .seed = 5});
    // The steps sample the frame. Inside the 4 x 3 bitmap they meet (0,0) and (3,0), and the alpha
    // of the latter is byte 4 * 3 + 3 = 15; the other samples lie in the surround.
    for (std::size_t y = 0; y < 200; y += 7)
        for (std::size_t x = 0; x < 320; x += 3) {
            const std::size_t index = (x < 4 && y < 3) ? pixels[y * 4 + x] : 0;
            ASSERT_EQ(rgba[4 * (y * 320 + x) + 3], index == 0 ? 0 : 255) << x << "," << y;
        }
    // The option is a usage error without --png, and so is an index beyond the 256 palette
    // entries. Neither may leave a file.
    EXPECT_EQ(cli({"show", "OUT.RES", "small", "--transparent", "0"}).status, 2);
    EXPECT_EQ(cli({"show", "OUT.RES", "small", "--png", "b.png", "--transparent", "300"}).status,
              2);
    EXPECT_FALSE(std::filesystem::exists(work.file("b.png")));
}

TEST_F(CliShow, PngOfAHiResImageHasTheSizeOfItsVesaMode) {
    // Each size is one pixel too large for a mode: 641 columns do not fit 640 x 480 and lead to
    // 800 x 600, while 601 rows do not fit 800 x 600 and lead to 1024 x 768.
    const BitmapRecipe wide{.width = 641, .height = 300, .seed = 7};
    const BitmapRecipe tall{.width = 500, .height = 601, .seed = 9};
    writeBitmap(work.file("WIDE.BMP"), wide);
    writeBitmap(work.file("TALL.BMP"), tall);
    build(true);

    ASSERT_EQ(cli({"show", "OUT.RES", "WIDE", "--png", "wide.png"}).status, 0);
    ASSERT_EQ(cli({"show", "OUT.RES", "TALL", "--png", "tall.png"}).status, 0);
    // Every image starts with palette 0, the palette of the first bitmap by name; palette 1 is
    // WIDE's own.
    const CliRun assign = cli({"palette", "OUT.RES", "1", "WIDE"});
    ASSERT_EQ(assign.status, 0) << assign.err;
    ASSERT_EQ(cli({"show", "OUT.RES", "WIDE", "--png", "wide1.png"}).status, 0);

    // This picture was made before the palette command ran, so it has WIDE's pixels in TALL's
    // colours. The order of the show and palette runs above matters for that.
    expectFrameShows(png("wide.png"), wide, 800, 600, &tall);
    expectFrameShows(png("tall.png"), tall, 1024, 768);
    expectFrameShows(png("wide1.png"), wide, 800, 600);
}

TEST_F(CliShow, WithoutVesaOnlyMode13hImagesCanBeShown) {
    const BitmapRecipe small{.width = 320, .height = 200, .seed = 1};
    const BitmapRecipe big{.width = 640, .height = 480, .seed = 2};
    writeBitmap(work.file("SMALL.BMP"), small);
    writeBitmap(work.file("BIG.BMP"), big);
    build(true);
    ::setenv("PIXVA_VBE", "absent", 1);
    // The setting is made in the test's own environment, which the program inherits, and is
    // removed straight after the runs so that later tests do not see it.
    const CliRun smallRun = cli({"show", "OUT.RES", "SMALL", "--png", "small.png"});
    const CliRun bigRun = cli({"show", "OUT.RES", "BIG", "--png", "big.png"});
    ::unsetenv("PIXVA_VBE");
    ::setenv("PIXVA_VBE_MODES", "103,105", 1);
    // BIG would fit into the 800 x 600 of mode 103, but the run has to fail all the same: a larger
    // mode does not stand in for the missing one.
    const CliRun noMode101 = cli({"show", "OUT.RES", "BIG", "--png", "big.png"});
    ::unsetenv("PIXVA_VBE_MODES");

    EXPECT_EQ(smallRun.status, 0) << smallRun.err;
    EXPECT_EQ(bigRun.status, 1);
    EXPECT_NE(bigRun.err.find("SVGA-Modus konnte nicht initialisiert werden"), std::string::npos)
        << bigRun.err;
    EXPECT_EQ(noMode101.status, 1);
    EXPECT_FALSE(fileExists(work.file("big.png"))) << "nothing is written for a failed display";
}

TEST_F(CliShow, RefusalsNameTheirReason) {
    writeBitmap(work.file("A.BMP"), BitmapRecipe{.width = 4, .height = 4});
    build(false);
    // Status 2 goes with a wrong command line and status 1 with a command that was understood but
    // could not be carried out. The error is only a part of the expected message.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string error;
    };
    for (const Case& c : {Case{{"show", "OUT.RES", "NOPE", "--png", "x.png"}, 1, "NOPE"},
                          Case{{"show", "MISSING.RES", "A", "--png", "x.png"}, 1, "nicht"},
                          Case{{"show", "OUT.RES"}, 2, "usage"},
                          Case{{"show", "OUT.RES", "A", "--png"}, 2, "usage"},
                          Case{{"show", "OUT.RES", "A"}, 1, "terminal"}}) {
        const CliRun run = cli(c.args);
        EXPECT_EQ(run.status, c.status) << c.args.back() << ": " << run.err;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << c.args.back() << ": " << run.err;
    }
    EXPECT_FALSE(fileExists(work.file("x.png")));
}

TEST_F(CliShow, OnATerminalThePictureStaysUntilAKeyIsPressed) {
    // All 64000 = 320 * 200 pixels have index 0 and palette entry 0 is white, so the surround,
    // which is black here, cannot be mistaken for the picture.
    writeBitmap(work.file("WHITE.BMP"), BitmapRecipe{.width = 320,
                                                     .height = 200,
                                                     .pixels = std::vector<std::uint8_t>(64000, 0),
                                                     .palette = {{255, 255, 255}}});
    build(false);
    PtyTerminal pty("pixva-cli", {"show", "OUT.RES", "WHITE"}, work.path(),
                    {{"PIXVA_GRAPHICS", "truecolor"}});

    // A white picture twice its size in cells of 10 x 20, centred on black: columns 9-72,
    // rows 3-22.
    const bool shown = pty.waitFor([&] {
        // The doubled picture of 640 x 400 pixels covers 64 x 20 cells. Two opposite corners must
        // be white, and the cell just beyond each of the four edges must not be, which fixes both
        // size and position.
        return pty.showsWhite(9, 3) && pty.showsWhite(72, 22) && !pty.showsWhite(8, 12) &&
               !pty.showsWhite(73, 12) && !pty.showsWhite(40, 2) && !pty.showsWhite(40, 23);
    });
    ASSERT_TRUE(shown) << pty.dump();
    // The picture is complete at this point, so a program that draws and exits without waiting for
    // a key fails here.
    EXPECT_TRUE(pty.running());
    pty.send("q");
    EXPECT_EQ(pty.waitForExit(), 0);
}

} // namespace
} // namespace pixva::test
