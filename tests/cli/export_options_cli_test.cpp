// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli export -o DIR, --png and --no-clobber, run as the real binary.

#include "platform/vga_colours.hpp"
#include "platform/video/frame_png.hpp"
#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/image_tools.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;

// Exports a small archive with the real program and checks the files, exit statuses and messages
// that result. The fixture puts OUT.RES with the images HAUS and BAUM into the work folder, next
// to a BAUM.bmp that holds plain text. That text stands for a source file the user still needs, so
// the tests read it back to see whether an export touched it. Status 0 means that all went well, 1
// that something was not exported, and 2 that the command line was wrong.
class CliExportOptions : public CliTest {
  protected:
    CliExportOptions() {
        fixture.images = {patternImage("HAUS", 3, 2), patternImage("BAUM", 5, 4, 7)};
        // BAUM gets a palette number of its own and the palettes are made distinct, so that an
        // export with the wrong palette shows up in the colours.
        fixture.images[1].paletteNumber = 6;
        fixture.fillDistinctPalettes();
        // Has to follow fillDistinctPalettes, which would otherwise overwrite it. Byte 21 is the
        // red part of entry 7, set to 63, the largest six-bit value; the PNG test expects it to
        // widen to 255.
        fixture.palettes[6][3 * 7] = 63;
        fixture.write(work.file("OUT.RES"));
        writeTextFile(work.file("BAUM.bmp"), "the source bitmap");
    }

    // Kept as a member so that tests can compare exported files with the palettes and pixels that
    // went in.
    ResourceFixture fixture;
};

TEST_F(CliExportOptions, PngIsIndexedWithTheImagesPaletteWidened) {
    // The image is asked for in lower case, yet the file carries the name as stored, BAUM.png.
    const CliRun run = cli({"export", "OUT.RES", "baum", "--png"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFileText(work.file("BAUM.bmp")), "the source bitmap");
    const auto png = readFileBytes(work.file("BAUM.png"));
    // Width and height are four bytes each with the highest first, so for these small sizes the
    // last byte, 3 or 7, holds the whole value.
    const auto ihdr = pngChunk(png, "IHDR");
    ASSERT_EQ(ihdr.size(), 13u);
    EXPECT_EQ(ihdr[3], 5); // width
    EXPECT_EQ(ihdr[7], 4); // height
    EXPECT_EQ(ihdr[8], 8); // bits per index
    EXPECT_EQ(ihdr[9], 3); // indexed colour
    const auto plte = pngChunk(png, "PLTE");
    // 256 entries of three bytes, each the six-bit palette value widened to eight bits.
    ASSERT_EQ(plte.size(), 768u);
    for (std::size_t i = 0; i < 768; ++i)
        ASSERT_EQ(plte[i], widenSixBit(fixture.palettes[6][i])) << i;
    EXPECT_EQ(plte[3 * 7], 255);

    // Decoding ties the pixels to the palette: a pixel of index 7 must come out as bytes 21 to 23
    // of PLTE.
    const auto rgb = decodePng(png);
    ASSERT_TRUE(rgb);
    const auto pixels = fixture.pixelsOf(1);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        for (std::size_t c = 0; c < 3; ++c)
            ASSERT_EQ(rgb->rgb[3 * i + c], plte[3 * pixels[i] + c]) << i;
}

TEST_F(CliExportOptions, PngTransparentIndexIsWrittenAsTrns) {
    // The tRNS chunk lists the entries up to the transparent one: all opaque but it.
    for (const int index : {0, 7, 255}) {
        SCOPED_TRACE(index);
        // From the second round on, a BAUM.png with another transparent entry is already there,
        // and --force lets it be replaced.
        const CliRun run = cli({"export", "OUT.RES", "baum", "--png", "--force", "--transparent",
                                std::to_string(index)});
        ASSERT_EQ(run.status, 0) << run.err;
        const auto trns = pngChunk(readFileBytes(work.file("BAUM.png")), "tRNS");
        // Index 7 gives eight bytes, seven of 255 and a final 0; index 0 gives a single 0.
        ASSERT_EQ(trns.size(), static_cast<std::size_t>(index) + 1);
        EXPECT_EQ(trns.back(), 0);
        EXPECT_EQ(std::ranges::count(trns, 255), index);
    }
    // Without --transparent the chunk is left out altogether, even though the file replaced here
    // had one.
    ASSERT_EQ(cli({"export", "OUT.RES", "baum", "--png", "--force"}).status, 0);
    EXPECT_TRUE(pngChunk(readFileBytes(work.file("BAUM.png")), "tRNS").empty());

    // Usage errors, and nothing written.
    fs::remove(work.file("BAUM.png"));
    // In turn: an index past 255, one that is no number, and --transparent without --png.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"export", "OUT.RES", "--png", "--transparent", "256"},
          {"export", "OUT.RES", "--png", "--transparent", "x"},
          {"export", "OUT.RES", "--transparent", "0"}}) {
        const CliRun run = cli(args);
        EXPECT_EQ(run.status, 2) << args.back();
        EXPECT_FALSE(fs::exists(work.file("BAUM.png")));
        EXPECT_EQ(readFileText(work.file("BAUM.bmp")), "the source bitmap");
    }
}

TEST_F(CliExportOptions, IntoADirectoryLeavesTheSourcesAlone) {
    TempDir out;
    const CliRun run = cli({"export", "OUT.RES", "-o", out.path()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFileText(work.file("BAUM.bmp")), "the source bitmap");
    EXPECT_FALSE(fs::exists(work.file("HAUS.bmp")));
    // 1078 bytes are the headers of 14 and 40 bytes plus 256 palette entries of four. Rows are
    // padded to a multiple of four, so HAUS, 3 wide, takes 4 bytes in each of 2 rows, and BAUM, 5
    // wide, takes 8 in each of 4.
    EXPECT_EQ(fs::file_size(out.file("HAUS.bmp")), 1078u + 4 * 2);
    EXPECT_EQ(fs::file_size(out.file("BAUM.bmp")), 1078u + 8 * 4);

    // A folder that does not exist is a failed export, status 1; -o without a value is a usage
    // error, status 2.
    EXPECT_EQ(cli({"export", "OUT.RES", "-o", work.file("NOWHERE")}).status, 1);
    EXPECT_EQ(cli({"export", "OUT.RES", "-o"}).status, 2);
}

TEST_F(CliExportOptions, NoClobberKeepsEveryExistingFileAndWritesTheOthers) {
    // A link whose target does not exist. A check that follows links would call the name free, and
    // writing through it would create MISSING; the link itself has to count as an existing file.
    fs::create_symlink(work.file("MISSING"), work.file("HAUS.png"));
    const struct {
        std::vector<std::string> args;
        const char* kept;
        const char* written;
    } cases[] = {
        {{"export", "OUT.RES", "--no-clobber"}, "BAUM.bmp", "HAUS.bmp"},
        {{"export", "OUT.RES", "--no-clobber", "--png"}, "HAUS.png", "BAUM.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept);
        // symlink_status does not follow the link, so the comparison after the run notices if the
        // link was replaced by a regular file.
        const auto before = fs::symlink_status(work.file(c.kept)).type();
        const CliRun run = cli(c.args);
        // One image kept back is enough for status 1, while the other is still written.
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("not exported: a file of its name exists"), std::string::npos)
            << run.err;
        EXPECT_EQ(fs::symlink_status(work.file(c.kept)).type(), before);
        EXPECT_TRUE(fs::exists(work.file(c.written)));
    }
    EXPECT_EQ(readFileText(work.file("BAUM.bmp")), "the source bitmap");
    EXPECT_FALSE(fs::exists(work.file("MISSING")));
}

TEST_F(CliExportOptions, KeepsADifferentFileAndReplacesItOnlyWithForce) {
    // Without an option, or with --no-clobber, the source bitmap that differs is kept.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"export", "OUT.RES", "BAUM"},
          std::vector<std::string>{"export", "OUT.RES", "--no-clobber", "BAUM"}}) {
        const CliRun kept = cli(args);
        EXPECT_EQ(kept.status, 1);
        EXPECT_NE(kept.err.find("BAUM not exported: a file of its name exists and differs; it is "
                                "kept (--force replaces it)"),
                  std::string::npos)
            << kept.err;
        EXPECT_EQ(readFileText(work.file("BAUM.bmp")), "the source bitmap");
    }
    const CliRun forced = cli({"export", "OUT.RES", "--force", "BAUM"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(fs::file_size(work.file("BAUM.bmp")), 1078u + 8 * 4);
    // A file that already holds the export counts as done, and stays as it is.
    const auto written = fs::last_write_time(work.file("BAUM.bmp"));
    // The same export without --force now succeeds, because the file already holds these bytes.
    // The unchanged time shows that it was not written again.
    const CliRun again = cli({"export", "OUT.RES", "BAUM"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(fs::last_write_time(work.file("BAUM.bmp")), written);
    // The two options contradict each other, so giving both is a usage error.
    EXPECT_EQ(cli({"export", "OUT.RES", "--force", "--no-clobber"}).status, 2);
    const CliRun help = cli({"export", "--help"});
    EXPECT_NE(help.out.find("unless --force replaces it"), std::string::npos) << help.out;
}

} // namespace
} // namespace pixva::test
