// SPDX-License-Identifier: GPL-3.0-or-later
// Assign palette: which bytes of the resource change, and when the bitmap's palette is taken.

#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>

namespace pixva::test {
namespace {

// Assigns a palette number to one image of a small resource, with or without copying the colours
// of the bitmap of the same name into that slot, and checks the bytes of the file afterwards.
// Three things have to agree after a call: the number in the block header, the slot in the file
// and the slot in engine.archive. The constructor sets all of them up from one fixture. A test
// that writes the file anew brings the engine into step with hold() or take() before it assigns.
constexpr const char* kResource = "test.res";

// The change runs on the finished recipe, so a lambda sets just the fields its case is about, and
// the whole bitmap fits into a table of cases as one expression. A negative height makes a
// top-down bitmap.
template <class Change>
BitmapRecipe bmp(std::uint32_t width, std::int32_t height, std::uint8_t seed, Change change) {
    BitmapRecipe recipe = patternBitmap(width, height, seed);
    change(recipe);
    return recipe;
}

/// Offsets at which two files of the same length differ.
std::set<std::size_t> changedBytes(const std::vector<std::uint8_t>& before,
                                   const std::vector<std::uint8_t>& after) {
    // EXPECT, because ASSERT returns without a value and does not compile in a function that has a
    // result. The test goes on after a mismatch, so the loop has to stop at the shorter length.
    EXPECT_EQ(before.size(), after.size());
    std::set<std::size_t> changed;
    for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i)
        if (before[i] != after[i])
            changed.insert(i);
    return changed;
}

class PaletteAssignment : public ::testing::Test {
  protected:
    PaletteAssignment() {
        fixture.images = {patternImage("HAUS", 3, 2), patternImage("BAUM", 7, 5, 9)};
        // BAUM starts with 4, so the numbers 0 and 7 given to it below are both real changes.
        fixture.images[1].paletteNumber = 4;
        fixture.fillDistinctPalettes();
        fixture.write(kResource);
        engine.take(fixture, kResource);
        // Read after the write and before the first assignment: this is what later comparisons
        // take as the unchanged file.
        original = readFileBytes(kResource);
    }

    /// Whether the number was assigned; `report` holds the rest.
    bool assign(std::size_t image, std::uint8_t number, bool copy) {
        // Only this helper fills `report`. A test that calls engine.assign itself has to look at
        // the value returned.
        report = engine.assign(fixture.offsetOf(image), number, copy);
        return report.assigned();
    }
    /// `bytes` as the file held, as if it had been loaded so.
    void hold(const std::vector<std::uint8_t>& bytes) {
        writeFileBytes(kResource, bytes);
        // Taken after the write, since the stamp has to describe the file as it now stands. The
        // rows and palettes of the archive stay as they were.
        engine.archive.stamp = pathStamp(kResource);
    }

    TempWorkDir dir;
    ResourceFixture fixture;
    FixtureEngine engine;
    PaletteReport report;
    std::vector<std::uint8_t> original;
};

TEST_F(PaletteAssignment, WithoutCopyOnlyThePaletteNumberChanges) {
    struct Case {
        std::size_t image;
        std::uint8_t number;
    };
    for (const Case c : {Case{0, 1}, Case{0, 9}, Case{1, 0}, Case{1, 7}}) {
        SCOPED_TRACE(testing::Message() << "image " << c.image << " number " << int(c.number));
        // Each case starts from the untouched bytes, so the comparison with `original` shows the
        // change of this case alone.
        hold(fixture.bytes());
        // A usable bitmap lies ready, so a copy nobody asked for would show in report.copied and
        // in the palettes.
        writeBitmap(fixture.images[c.image].name + ".bmp", patternBitmap(3, 2));
        ASSERT_TRUE(assign(c.image, c.number, false));
        const auto after = readFileBytes(kResource);
        const std::uint32_t at = fixture.offsetOf(c.image);
        EXPECT_EQ(storedPaletteNumber(after, at), c.number);
        // The number takes bytes 10 and 11 of the block header. The set holds only bytes that
        // differ, so going from 4 to 7 puts just one of the two in it.
        for (std::size_t changed : changedBytes(original, after))
            EXPECT_TRUE(changed == at + 10 || changed == at + 11) << "byte " << changed;
        EXPECT_EQ(report.fault, PaletteFault::None);
        EXPECT_EQ(report.copied, std::nullopt); // no bitmap was read
        EXPECT_EQ(engine.archive.palettes, fixture.palettes);
        EXPECT_EQ(report.stamp, pathStamp(kResource)) << "the holder keeps finding its file";
    }
}

TEST_F(PaletteAssignment, CopyIntoSlotNineWritesOnlyThatSlotAndTheNumber) {
    const BitmapRecipe bitmap = patternBitmap(3, 2, 77);
    writeBitmap("HAUS.bmp", bitmap);
    ASSERT_TRUE(assign(0, 9, true));

    const auto after = readFileBytes(kResource);
    const std::uint32_t at = fixture.offsetOf(0);
    for (std::size_t changed : changedBytes(original, after)) {
        // A slot has 768 bytes, 256 colours of three. Slot 9 starts at 70934 and ends at 70934 +
        // 767 = 71701.
        const bool inSlot = changed >= 70934 && changed <= 71701;
        EXPECT_TRUE(inSlot || changed == at + 10 || changed == at + 11) << "byte " << changed;
    }
    EXPECT_EQ(storedPalette(after, 9), sixBitPalette(bitmap));
    EXPECT_EQ(engine.archive.palettes[9], sixBitPalette(bitmap));
    for (std::size_t slot = 0; slot < 9; ++slot)
        EXPECT_EQ(engine.archive.palettes[slot], fixture.palettes[slot]);
    EXPECT_EQ(report.fault, PaletteFault::None);
    EXPECT_EQ(report.bitmapName, "HAUS.bmp");
}

TEST_F(PaletteAssignment, ColoursAreNarrowedToSixBits) {
    BitmapRecipe bitmap = patternBitmap(3, 2);
    bitmap.palette = {{.red = 128, .green = 3, .blue = 255}, {.red = 3, .green = 129, .blue = 255}};
    writeBitmap("HAUS.bmp", bitmap);
    ASSERT_TRUE(assign(0, 2, true));
    const Palette& slot = engine.archive.palettes[2];
    // The lowest two bits are dropped: 128 / 4 = 32, 3 / 4 = 0, 255 / 4 = 63 and 129 / 4 = 32. The
    // recipe gives two colours, so the third one reads as black.
    EXPECT_EQ(std::vector<int>(slot.begin(), slot.begin() + 9),
              (std::vector<int>{32, 0, 63, 0, 32, 63, 0, 0, 0}));
    EXPECT_EQ(storedPalette(readFileBytes(kResource), 2), slot);
}

TEST_F(PaletteAssignment, TheColourTableIsTakenWhereTheBitmapPutsIt) {
    struct Case {
        const char* what;
        BitmapRecipe bitmap;
    };
    // The colour table follows the information header. With a header of 124 bytes it starts at 14
    // + 124 = 138, where one of 40 bytes puts it at 54.
    const Case cases[] = {
        {"version 5 information header", bmp(3, 2, 5, [](BitmapRecipe& s) { s.biSize = 124; })},
        {"sixteen colours only", bmp(3, 2, 6,
                                     [](BitmapRecipe& s) {
                                         s.colourTableEntries = 16;
                                         s.biClrUsed = 16;
                                     })},
        {"no colour table", bmp(3, 2, 0, [](BitmapRecipe& s) { s.colourTableEntries = 0; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBitmap("HAUS.bmp", c.bitmap);
        ASSERT_TRUE(assign(0, 3, true));
        EXPECT_EQ(engine.archive.palettes[3], sixBitPalette(c.bitmap));
        EXPECT_EQ(storedPalette(readFileBytes(kResource), 3), sixBitPalette(c.bitmap));
    }
    // The short table leaves the entries it does not hold black.
    writeBitmap("HAUS.bmp", cases[1].bitmap);
    // The loop ended with a different bitmap, so slot 3 is filled from the short table again
    // before its entries are looked at.
    ASSERT_TRUE(assign(0, 3, true));
    const Palette& slot = engine.archive.palettes[3];
    // Sixteen colours of three bytes fill places 0 to 47, so the black part starts at 48 and 3 *
    // 15 + 2 = 47 is the last byte taken from the table.
    EXPECT_TRUE(std::all_of(slot.begin() + 48, slot.end(), [](std::uint8_t v) { return v == 0; }));
    EXPECT_NE(slot[3 * 15 + 2], 0); // entry 15 is the blue of the ramp
}

TEST_F(PaletteAssignment, TheBitmapDecidesWhetherTheSlotIsReplaced) {
    struct Case {
        const char* what;
        std::optional<BitmapRecipe> bitmap; // nothing: no file
        std::uint8_t hiRes;
        bool result;
        PaletteFault fault;
        bool slotCopied;
    };
    // A missing bitmap does not fail the assignment, but one that cannot be used does. The 640 x
    // 480 picture passes or fails by hiRes alone. 0x4142 is stored as the letters BA, where a
    // bitmap has BM.
    const Case cases[] = {
        {"missing bitmap", std::nullopt, 0, true, PaletteFault::BitmapMissing, false},
        {"640 x 480 with HiRes off", patternBitmap(640, 480), 0, false, PaletteFault::WrongBitmap,
         false},
        {"640 x 480 with HiRes on", patternBitmap(640, 480), 1, true, PaletteFault::None, true},
        {"4-bit bitmap", bmp(3, 2, 0, [](BitmapRecipe& s) { s.biBitCount = 4; }), 0, false,
         PaletteFault::WrongBitmap, false},
        {"not BM", bmp(3, 2, 0, [](BitmapRecipe& s) { s.bfType = 0x4142; }), 0, false,
         PaletteFault::WrongBitmap, false},
        {"top-down", patternBitmap(3, -2), 0, true, PaletteFault::None, true},
        {"12-byte header", bmp(3, 2, 0, [](BitmapRecipe& s) { s.biSize = 12; }), 0, true,
         PaletteFault::None, true},
        {"RLE4", bmp(3, 2, 0, [](BitmapRecipe& s) { s.biCompression = 2; }), 0, false,
         PaletteFault::WrongBitmap, false},
        {"ends inside its colour table",
         bmp(3, 2, 3,
             [](BitmapRecipe& s) {
                 // After a header of 40 bytes a full table ends at 54 + 256 * 4 = 1078, where
                 // bfOffBits puts the pixels. With 100 colours and no rows the file already stops
                 // at 54 + 400 = 454.
                 s.colourTableEntries = 100;
                 s.bfOffBits = 1078;
                 s.rowsWritten = 0;
             }),
         0, false, PaletteFault::WrongBitmap, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // File, engine and bitmap are set back for every case. Otherwise a slot 5 copied earlier
        // would pass for a copy made now, and the case without a bitmap would find the last one.
        fixture.write(kResource);
        engine.take(fixture, kResource);
        std::filesystem::remove("HAUS.bmp");
        if (c.bitmap)
            writeBitmap("HAUS.bmp", *c.bitmap);
        engine.options.hiRes = c.hiRes ? 1 : 0;

        // A false result does not mean an untouched file: with WrongBitmap the number is still
        // written, and only the slot keeps its colours.
        EXPECT_EQ(assign(0, 5, true), c.result);
        const auto after = readFileBytes(kResource);
        EXPECT_EQ(storedPaletteNumber(after, fixture.offsetOf(0)), 5); // the number always
        EXPECT_EQ(storedPalette(after, 5) != fixture.palettes[5], c.slotCopied);
        EXPECT_EQ(engine.archive.palettes[5] != fixture.palettes[5], c.slotCopied);
        EXPECT_EQ(report.fault, c.fault);
    }
}

TEST_F(PaletteAssignment, TheBitmapIsFoundWhateverTheCaseOfItsName) {
    const BitmapRecipe lower = patternBitmap(3, 2, 11);
    const BitmapRecipe exact = patternBitmap(3, 2, 12);
    // With no HAUS.bmp in the folder this file is taken, and the report gives its name as spelled
    // on disk. The two seeds differ, so the palettes tell which file was read.
    writeBitmap("haus.BMP", lower);
    ASSERT_TRUE(assign(0, 1, true));
    EXPECT_EQ(engine.archive.palettes[1], sixBitPalette(lower));
    EXPECT_EQ(report.bitmapName, "haus.BMP");

    writeBitmap("HAUS.bmp", exact);
    ASSERT_TRUE(assign(0, 1, true));
    EXPECT_EQ(engine.archive.palettes[1], sixBitPalette(exact)); // the exact name first
    EXPECT_EQ(report.bitmapName, "HAUS.bmp");
}

TEST_F(PaletteAssignment, ADamagedRowWritesNothing) {
    struct Case {
        const char* what;
        std::uint32_t offset;
        std::uint8_t number;
    };
    // As an offset, size is the first one behind the file, and size - 20 leaves too few bytes for
    // a header. Slots run from 0 to 9, so 10 is the first number refused.
    const std::uint32_t size = static_cast<std::uint32_t>(original.size());
    const Case cases[] = {
        {"offset 0", 0, 1},
        {"offset inside the directory", 1000, 1},
        {"offset of a palette slot", kPaletteBankOffset, 1},
        {"offset just before the first block", kHeadSize - 1, 1},
        {"offset past the end", size, 1},
        {"header cut by the end of the file", size - 20, 1},
        {"palette number 10", fixture.offsetOf(0), 10},
        {"palette number 255", fixture.offsetOf(0), 255},
    };
    // The bitmap itself is good, so a refusal can only come from the offset or the number.
    writeBitmap("HAUS.bmp", patternBitmap(3, 2, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool copy : {false, true}) {
            EXPECT_FALSE(engine.assign(c.offset, c.number, copy).assigned());
            // The file is not restored between cases. Each one is compared with the first bytes,
            // so a stray write shows at once.
            EXPECT_EQ(readFileBytes(kResource), original);
            EXPECT_EQ(engine.archive.palettes, fixture.palettes);
        }
    }
}

TEST_F(PaletteAssignment, AHeaderThatDoesNotFitItsBlockWritesNothing) {
    struct Case {
        const char* what;
        std::int64_t pixelCount;
        bool truncate;
    };
    // A 3 x 2 picture has 6 pixels, so 7 is one too many. In the last case the count is not what
    // is tested: the file loses its final byte, and the block no longer fits.
    for (const Case c :
         {Case{"pixel count one too many", 7, false}, Case{"pixel count zero", 0, false},
          Case{"block cut by the end of the file", -1, true}}) {
        SCOPED_TRACE(c.what);
        ResourceFixture damaged;
        damaged.images = {patternImage("HAUS", 3, 2)};
        damaged.images[0].pixelCountOverride = c.pixelCount;
        auto bytes = damaged.bytes();
        if (c.truncate)
            bytes.resize(bytes.size() - 1);
        hold(bytes);
        EXPECT_EQ(engine.assign(kHeadSize, 3, false).fault, PaletteFault::Damaged);
        EXPECT_EQ(readFileBytes(kResource), bytes);
    }
}

TEST_F(PaletteAssignment, ZerosInTheHeadDoNotPassForAnImage) {
    // An all-black bank reads like the header of an image of 0 x 0 pixels.
    ResourceFixture black;
    black.images = {patternImage("HAUS", 3, 2)};
    hold(black.bytes());
    const auto before = readFileBytes(kResource);
    // The first and the last slot, both inside the file but before the first block. Checking
    // width, height and count against each other would not be enough here, as 0 x 0 pixels agree
    // with a count of 0.
    for (const std::uint32_t offset : {kPaletteBankOffset, kPaletteBankOffset + 768 * 9}) {
        EXPECT_FALSE(engine.assign(offset, 5, false).assigned());
        EXPECT_EQ(readFileBytes(kResource), before);
    }
}

TEST_F(PaletteAssignment, ANameThatIsNoPlainFileNameIsNeverOpened) {
    // The working directory is a folder inside the temporary one; the bitmaps lie above it.
    std::filesystem::create_directory("work");
    // From the inner folder, ../X with .bmp added leads to this file, so opening it would succeed
    // and change the slot.
    writeBitmap("X.bmp", patternBitmap(3, 2, 40));
    writeBitmap("..bmp", patternBitmap(3, 2, 41));
    ScopedChdir inner("work");
    for (const char* name : {"../X", "..", ".", "", "a\\b", "X\x01"}) {
        SCOPED_TRACE(name);
        ResourceFixture unsafe;
        unsafe.images = {patternImage(name, 3, 2)};
        unsafe.fillDistinctPalettes();
        unsafe.write(kResource);
        engine.take(unsafe, kResource);
        // The name is refused for its form, which is a different fault from BitmapMissing, the
        // answer when a plain name has no file.
        EXPECT_EQ(engine.assign(kHeadSize, 6, true).fault, PaletteFault::NameNotPlain);
        EXPECT_EQ(engine.archive.palettes[6], unsafe.palettes[6]);
        EXPECT_EQ(storedPalette(readFileBytes(kResource), 6), unsafe.palettes[6]);
    }
}

TEST_F(PaletteAssignment, AWriteProtectedResourceIsRefusedWithTheLoadMessageForEveryUser) {
    writeBitmap("HAUS.bmp", patternBitmap(3, 2, 40));
    ::chmod(kResource, 0444);
    // The superuser can open a file of mode 0444 for writing, so a refusal that holds for that
    // user too has to come from the mode bits and not from a failed open.
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy);
        EXPECT_FALSE(assign(0, 6, copy));
        EXPECT_EQ(report.fault, PaletteFault::NotWritable);
        EXPECT_EQ(readFileBytes(kResource), original);
        EXPECT_EQ(engine.archive.palettes[6], fixture.palettes[6]);
    }
    // replacePalette is handed its colours directly, without an image or a bitmap, and has to
    // refuse the protected file just as assign does.
    Palette replacement{};
    replacement.fill(9);
    EXPECT_EQ(replacePalette(engine.archive, 6, replacement).fault, PaletteFault::NotWritable);
    EXPECT_EQ(readFileBytes(kResource), original);
    ::chmod(kResource, 0644);
}

TEST_F(PaletteAssignment, AMissingResourceIsReportedAsFailureWithoutAMessage) {
    // Only the path changes. The archive keeps its rows and palettes, as when a file disappears
    // after it was loaded.
    engine.archive.path = "missing.res";
    EXPECT_EQ(engine.assign(kHeadSize, 1, true).fault, PaletteFault::CannotOpen);
}

} // namespace
} // namespace pixva::test
