// SPDX-License-Identifier: GPL-3.0-or-later
// The C archive reader against the engine: the same images, pixels and palettes from sound
// archives, one error code per kind of damage, and the example program's PPM.

#include "platform/files/file_stream.hpp"
#include "platform/vga_colours.hpp"
#include "resource/image_block.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include "pixva_archive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace pixva::test {
namespace {

// Compares the C archive reader with the engine on one generated archive, whose six images include
// an empty one, a wide one, an eight-character name and a name with a byte outside ASCII. The
// ArchiveReader tests run twice, opening the archive from a file and from memory through
// OpenArchive, and expect the same results both ways. They cover sound reads, name search, damaged
// bytes, bad arguments and the caller's allocator. The last test runs the example program as a
// separate process and compares its PPM with one computed from the fixture.
ResourceFixture awkwardArchive() {
    ResourceFixture f;
    f.hiRes = 1;
    f.images = {patternImage("HAUS", 3, 2),
                patternImage("baum", 7, 5, 9),
                patternImage("12345678", 16, 16, 4),
                patternImage("EMPTY", 0, 4),
                patternImage("WIDE", 700, 2, 1),
                patternImage("\x8E"
                             "PFEL",
                             1, 1, 3)};
    // 9 is the highest valid palette number; the damage cases below show 10 being refused.
    f.images[1].paletteNumber = 9;
    f.images[2].paletteNumber = 4;
    f.images[4].rowPadding = 0;
    f.fillDistinctPalettes();
    f.palettes[4][0] = 63; // the widest value widens to 255
    return f;
}

enum class Source { File, Memory };

/// An archive opened from the file or from memory, closed at the end of the scope.
class OpenArchive {
  public:
    // The bytes are kept in a member, not a temporary, so the buffer given to
    // pixva_archive_open_memory lasts as long as the archive. They are read for both sources,
    // though only Memory uses them.
    OpenArchive(Source source, const std::string& path) : bytes_(readFileBytes(path)) {
        result = source == Source::File
                     ? pixva_archive_open_file(&archive, path.c_str())
                     : pixva_archive_open_memory(&archive, bytes_.data(), bytes_.size());
    }
    // Runs after a failed open as well, so pixva_archive_close has to accept an archive that never
    // opened. Members are destroyed after this body, so the buffer still exists during the close.
    ~OpenArchive() { pixva_archive_close(&archive); }
    // A copy would close the same archive a second time.
    OpenArchive(const OpenArchive&) = delete;
    OpenArchive& operator=(const OpenArchive&) = delete;

    pixva_archive archive{};
    pixva_error result = PIXVA_OK;

  private:
    std::vector<std::uint8_t> bytes_;
};

class ArchiveReader : public ::testing::TestWithParam<Source> {
  protected:
    TempDir dir;
};

TEST_P(ArchiveReader, ReadsWhatTheEngineReads) {
    const ResourceFixture fixture = awkwardArchive();
    const std::string path = dir.file("GAME.RES");
    fixture.write(path);
    FixtureEngine engine;
    const std::uint16_t count = engine.load(path);
    // Must stop the test on failure, because the loop below uses count to index the fixture's
    // images.
    ASSERT_EQ(count, fixture.images.size());

    OpenArchive open(GetParam(), path);
    ASSERT_EQ(open.result, PIXVA_OK);
    EXPECT_EQ(pixva_archive_count(&open.archive), count);
    EXPECT_EQ(pixva_archive_hires(&open.archive), engine.options.hiRes);

    FileStream file(path, "rb");
    for (unsigned i = 0; i < count; ++i) {
        SCOPED_TRACE(fixture.images[i].name);
        // The expected header comes from the engine's own block reader at the offset the engine
        // loaded, so the two implementations are compared field by field.
        const auto expected = readImageBlockHeader(file, engine.archive.rows[i].offset);
        ASSERT_TRUE(expected);
        pixva_image image{};
        ASSERT_EQ(pixva_archive_image(&open.archive, i, &image), PIXVA_OK);
        EXPECT_EQ(std::string(image.name), nameText(expected->name));
        EXPECT_EQ(image.offset, engine.archive.rows[i].offset);
        EXPECT_EQ(image.palette, expected->paletteNumber);
        EXPECT_EQ(image.pixel_count, expected->pixelCount);
        EXPECT_EQ(image.width, expected->width);
        EXPECT_EQ(image.height, expected->height);
        EXPECT_EQ(image.centre_x, expected->centerX);
        EXPECT_EQ(image.centre_y, expected->centerY);
        EXPECT_EQ(image.row_padding, expected->rowPadding);

        // Three bytes more than needed: a larger buffer is accepted, and the surplus is cut off
        // before the comparison. It also gives the empty image a buffer that is not null.
        std::vector<std::uint8_t> pixels(image.pixel_count + 3, 0xEE);
        ASSERT_EQ(pixva_archive_pixels(&open.archive, i, pixels.data(), pixels.size()), PIXVA_OK);
        pixels.resize(image.pixel_count);
        EXPECT_EQ(pixels, fixture.pixelsOf(i));

        // 99 is no index of this archive, so a find that reports success without storing a result
        // is noticed. Finding i again relies on the fixture's names being distinct.
        unsigned found = 99;
        ASSERT_EQ(pixva_archive_find(&open.archive, image.name, &found), PIXVA_OK);
        EXPECT_EQ(found, i);
    }
    for (unsigned slot = 0; slot < kPaletteCount; ++slot) {
        // Each slot is read twice: with 6 the stored values must come back unchanged, with 8 each
        // must be widened as the engine widens it.
        Palette six{}, eight{};
        ASSERT_EQ(pixva_archive_palette(&open.archive, slot, six.data(), 6), PIXVA_OK);
        ASSERT_EQ(pixva_archive_palette(&open.archive, slot, eight.data(), 8), PIXVA_OK);
        EXPECT_EQ(six, engine.archive.palettes[slot]);
        for (std::size_t k = 0; k < six.size(); ++k)
            ASSERT_EQ(eight[k], widenSixBit(six[k])) << "slot " << slot << " byte " << k;
    }
    // Byte 0 of palette 4 is 63 in the fixture. Merely shifting it left by two would give 252, so
    // this pins full brightness at 255.
    Palette wide{};
    pixva_archive_palette(&open.archive, 4, wide.data(), 8);
    EXPECT_EQ(wide[0], 255);
}

TEST_P(ArchiveReader, FindsNamesAsTheSearchDoes) {
    const std::string path = dir.file("GAME.RES");
    awkwardArchive().write(path);
    OpenArchive open(GetParam(), path);
    ASSERT_EQ(open.result, PIXVA_OK);
    // HAU and HAUSE surround the stored name HAUS, so neither a prefix nor a longer name may
    // match.
    const struct {
        const char* name;
        pixva_error result;
        unsigned index;
    } cases[] = {
        {"haus", PIXVA_OK, 0},
        {"BAUM", PIXVA_OK, 1},
        {"12345678", PIXVA_OK, 2},
        {"\x8E"
         "pfel",
         PIXVA_OK, 5},
        {"\x84"
         "PFEL",
         PIXVA_ERROR_NOT_FOUND, 0}, // only a to z fold
        {"HAU", PIXVA_ERROR_NOT_FOUND, 0},
        {"HAUSE", PIXVA_ERROR_NOT_FOUND, 0},
        {"", PIXVA_ERROR_NOT_FOUND, 0},
    };
    for (const auto& c : cases) {
        // The preset value is checked only after a successful find; the cases that fail say
        // nothing about what the index holds then.
        unsigned index = 77;
        EXPECT_EQ(pixva_archive_find(&open.archive, c.name, &index), c.result) << c.name;
        if (c.result == PIXVA_OK) {
            EXPECT_EQ(index, c.index) << c.name;
        }
    }
}

/// Every way of damaging an archive and the error that the first failing call gives.
struct Damage {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    // Any error here ends the case, and the image error and index below are then not used.
    pixva_error open;             // from opening
    pixva_error image = PIXVA_OK; // from reading the image below
    unsigned index = 1;
};

// File position of the offset field in directory entry 1, the entry most directory cases change.
const std::size_t kEntry1Offset = entryOffsetField(1);

TEST_P(ArchiveReader, GivesOneErrorPerKindOfDamage) {
    const ResourceFixture fixture = awkwardArchive();
    // Start of image 1's block. The cases patch its header at fixed distances: palette number at
    // 10, pixel count at 12, width at 16, height at 18 and row padding at 24. The image is 7 x 5 =
    // 35 pixels, so a count of 34 contradicts its size.
    const std::uint32_t block1 = fixture.offsetOf(1);
    const std::vector<Damage> damages = {
        {"empty file", [](auto& b) { b.clear(); }, PIXVA_ERROR_SHORT_HEAD},
        {"head one byte short", [](auto& b) { b.resize(kHeadSize - 1); }, PIXVA_ERROR_SHORT_HEAD},
        {"other identification", [](auto& b) { b[0] = 'p'; }, PIXVA_ERROR_IDENTIFICATION},
        {"no zero after identification", [](auto& b) { b[18] = '1'; }, PIXVA_ERROR_IDENTIFICATION},
        {"count 4001", [](auto& b) { put16(b, 20, 4001); }, PIXVA_ERROR_COUNT},
        {"count 65535", [](auto& b) { put16(b, 20, 65535); }, PIXVA_ERROR_COUNT},
        {"count 1: image 1 is not there", [](auto& b) { put16(b, 20, 1); }, PIXVA_OK,
         PIXVA_ERROR_INDEX},
        {"offset 0", [](auto& b) { put32(b, kEntry1Offset, 0); }, PIXVA_OK, PIXVA_ERROR_OFFSET},
        {"offset inside the palette bank",
         [](auto& b) { put32(b, kEntry1Offset, kPaletteBankOffset); }, PIXVA_OK,
         PIXVA_ERROR_OFFSET},
        {"offset past the end",
         [](auto& b) { put32(b, kEntry1Offset, static_cast<std::uint32_t>(b.size())); }, PIXVA_OK,
         PIXVA_ERROR_OFFSET},
        {"offset 0xFFFFFFFF", [](auto& b) { put32(b, kEntry1Offset, 0xFFFFFFFFu); }, PIXVA_OK,
         PIXVA_ERROR_OFFSET},
        {"last header cut short",
         [&](auto& b) { b.resize(fixture.offsetOf(fixture.images.size() - 1) + 10); }, PIXVA_OK,
         PIXVA_ERROR_OFFSET, 5},
        {"pixel count not width x height", [&](auto& b) { put32(b, block1 + 12, 34); }, PIXVA_OK,
         PIXVA_ERROR_PIXEL_COUNT},
        {"width and height overflowing 32 bits",
         [&](auto& b) {
             // 65535 x 65535 is 4,294,836,225, which an unsigned 32-bit count can still hold but a
             // signed one cannot. Count and dimensions agree, so the error must come from the
             // pixels not being in the file.
             put16(b, block1 + 16, 65535);
             put16(b, block1 + 18, 65535);
             put32(b, block1 + 12, 65535u * 65535u);
         },
         PIXVA_OK, PIXVA_ERROR_SHORT_BLOCK},
        // The padding only matters for writing the source bitmap again, never for the pixels.
        {"row padding 7", [&](auto& b) { put16(b, block1 + 24, 7); }, PIXVA_OK, PIXVA_OK},
        {"palette number 10", [&](auto& b) { put16(b, block1 + 10, 10); }, PIXVA_OK,
         PIXVA_ERROR_PALETTE},
        {"pixels past the end",
         [&](auto& b) {
             // The count is changed along with the height, to 7 x 60000 = 420,000, so the size
             // check passes and the length check has to catch it.
             put16(b, block1 + 18, 60000);
             put32(b, block1 + 12, 7u * 60000u);
         },
         PIXVA_OK, PIXVA_ERROR_SHORT_BLOCK},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        // A fresh copy for each case, so damage does not add up from one case to the next.
        std::vector<std::uint8_t> bytes = fixture.bytes();
        d.damage(bytes);
        const std::string path = dir.file("DAMAGED.RES");
        writeFileBytes(path, bytes);
        OpenArchive open(GetParam(), path);
        EXPECT_EQ(open.result, d.open);
        if (open.result != PIXVA_OK) {
            EXPECT_EQ(pixva_archive_count(&open.archive), 0u);
            continue;
        }
        pixva_image image{};
        EXPECT_EQ(pixva_archive_image(&open.archive, d.index, &image), d.image);
        // Sized for the undamaged image. Where the damaged header claims far more pixels, the
        // expected error is still the short block and not the small buffer, so the reader has to
        // check the block before the buffer size.
        std::vector<std::uint8_t> pixels(fixture.pixelsOf(d.index).size());
        EXPECT_EQ(pixva_archive_pixels(&open.archive, d.index, pixels.data(), pixels.size()),
                  d.image);
    }
}

TEST_P(ArchiveReader, RefusesBadCallsWithoutTouchingMemory) {
    const std::string path = dir.file("GAME.RES");
    awkwardArchive().write(path);
    OpenArchive open(GetParam(), path);
    ASSERT_EQ(open.result, PIXVA_OK);
    pixva_archive* a = &open.archive;
    // One byte too few for image 0, which has 3 x 2 = 6 pixels. The filler shows below that a
    // refused call wrote nothing, not even the part that would fit.
    std::vector<std::uint8_t> small(5, 0xAB);
    Palette rgb{};
    pixva_image image{};
    EXPECT_EQ(pixva_archive_pixels(a, 0, small.data(), small.size()), PIXVA_ERROR_BUFFER);
    EXPECT_EQ(small, std::vector<std::uint8_t>(5, 0xAB));
    EXPECT_EQ(pixva_archive_pixels(a, 3, nullptr, 0), PIXVA_OK); // 0 x 4 has no pixels
    // The size of 6 would be enough, so only the null pointer can be the reason for the refusal.
    EXPECT_EQ(pixva_archive_pixels(a, 0, nullptr, 6), PIXVA_ERROR_ARGUMENT);
    EXPECT_EQ(pixva_archive_image(a, 6, &image), PIXVA_ERROR_INDEX);
    EXPECT_EQ(pixva_archive_image(a, 0, nullptr), PIXVA_ERROR_ARGUMENT);
    EXPECT_EQ(pixva_archive_palette(a, 10, rgb.data(), 8), PIXVA_ERROR_PALETTE);
    // The bit depth must be 6 or 8; the value between them is refused and not rounded.
    EXPECT_EQ(pixva_archive_palette(a, 0, rgb.data(), 7), PIXVA_ERROR_ARGUMENT);
    EXPECT_EQ(pixva_archive_find(a, nullptr, nullptr), PIXVA_ERROR_ARGUMENT);
}

struct CountingAllocator {
    int allocations = 0;
    int releases = 0;
    bool refuse = false;
};

// The returned allocator keeps a pointer to counter, so counter must outlive it. The lambdas
// capture nothing, which lets them convert to plain C function pointers; they reach the counter
// through the user argument.
pixva_allocator allocatorOf(CountingAllocator& counter) {
    pixva_allocator a{};
    a.user = &counter;
    a.allocate = [](void* user, std::size_t size) -> void* {
        auto* c = static_cast<CountingAllocator*>(user);
        // A refusal returns before the count goes up, so allocations counts only requests that
        // were let through and can be compared with releases.
        if (c->refuse)
            return nullptr;
        ++c->allocations;
        return std::malloc(size);
    };
    a.release = [](void* user, void* pointer) {
        ++static_cast<CountingAllocator*>(user)->releases;
        std::free(pointer);
    };
    return a;
}

TEST_P(ArchiveReader, AllocatesOnlyThroughTheCallersAllocator) {
    const ResourceFixture fixture = awkwardArchive();
    const std::string path = dir.file("GAME.RES");
    fixture.write(path);
    OpenArchive open(GetParam(), path);
    ASSERT_EQ(open.result, PIXVA_OK);
    CountingAllocator counter;
    const pixva_allocator allocator = allocatorOf(counter);
    unsigned char* pixels = nullptr;
    std::size_t size = 0;
    ASSERT_EQ(pixva_archive_pixels_alloc(&open.archive, 2, &allocator, &pixels, &size), PIXVA_OK);
    EXPECT_EQ(std::vector<std::uint8_t>(pixels, pixels + size), fixture.pixelsOf(2));
    // The pixels belong to the caller after a successful call and go back through the same
    // allocator.
    allocator.release(allocator.user, pixels);
    EXPECT_EQ(counter.allocations, 1);

    counter.refuse = true;
    EXPECT_EQ(pixva_archive_pixels_alloc(&open.archive, 2, &allocator, &pixels, &size),
              PIXVA_ERROR_MEMORY);
    // The variable still held the block released above, so the failing call must have overwritten
    // it with null; otherwise the caller would be left with a dangling pointer.
    EXPECT_EQ(pixels, nullptr);
    counter.refuse = false;
    EXPECT_EQ(pixva_archive_pixels_alloc(&open.archive, 9, &allocator, &pixels, &size),
              PIXVA_ERROR_INDEX);
    // The call with index 9 was allowed to allocate, so equal counts show that it left nothing
    // behind when it failed.
    EXPECT_EQ(counter.allocations, counter.releases);
}

std::string sourceName(const ::testing::TestParamInfo<Source>& source) {
    return source.param == Source::File ? "File" : "Memory";
}

INSTANTIATE_TEST_SUITE_P(FromFileAndMemory, ArchiveReader,
                         ::testing::Values(Source::File, Source::Memory), sourceName);

TEST(ArchiveReaderFile, ReportsAMissingFile) {
    pixva_archive archive{};
    EXPECT_EQ(pixva_archive_open_file(&archive, "/nonexistent/GAME.RES"), PIXVA_ERROR_IO);
    pixva_archive_close(&archive);
}

/// The PPM the example must write: the pixels in the 8-bit colours of the image's palette.
std::string expectedPpm(const ResourceFixture& fixture, std::size_t image) {
    const FixtureImage& im = fixture.images[image];
    std::string ppm =
        "P6\n" + std::to_string(im.width) + " " + std::to_string(im.height) + "\n255\n";
    // A palette holds three bytes per colour, so pixel value 10 takes bytes 30 to 32. Binary PPM
    // stores them as red, green and blue, with no separators between pixels.
    for (const std::uint8_t p : fixture.pixelsOf(image))
        for (int c = 0; c < 3; ++c)
            ppm.push_back(
                static_cast<char>(widenSixBit(fixture.palettes[im.paletteNumber][3 * p + c])));
    return ppm;
}

TEST(ArchiveExample, ConvertsOneImageToPpm) {
    TempDir work, scratch;
    const ResourceFixture fixture = awkwardArchive();
    fixture.write(work.file("GAME.RES"));
    const std::string example = PIXVA_BINARY_DIR "/archive_to_ppm";
    const struct {
        // An image is chosen by name in any case, or by index after a "#": "#2" is the image named
        // 12345678.
        const char* which;
        std::size_t image;
    } cases[] = {{"baum", 1}, {"#2", 2}, {"WIDE", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.which);
        const CliRun run = runProgram(
            example, {work.file("GAME.RES"), c.which, work.file("OUT.PPM")}, scratch.path());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(readFileText(work.file("OUT.PPM")), expectedPpm(fixture, c.image));
    }
    // An unknown name must end in status 1 with the reason on the error stream.
    const CliRun missing =
        runProgram(example, {work.file("GAME.RES"), "NOPE", work.file("X.PPM")}, scratch.path());
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no image of that name"), std::string::npos) << missing.err;
}

} // namespace
} // namespace pixva::test
