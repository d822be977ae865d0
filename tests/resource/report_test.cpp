// SPDX-License-Identifier: GPL-3.0-or-later
// The printed report: its exact lines, which rows it prints, and what reaches the printer.

#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include "resource/report.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace pixva::test {
namespace {

// Checks the report text character by character, and the handing of that text to a printer. A test
// fills a ResourceFixture, use() writes it to disk and loads it into the engine, and text() builds
// the report from the held archive. The directory rows come from memory, but the image headers are
// read from the file again, so tests can alter either side after loading to get damaged rows. The
// printing tests use the engine's own printer, which records its jobs and can be told to refuse.
constexpr const char* kResource = "test.res";
// The end of the line of a row whose pixels no reader can take.
const std::string kDamaged = "  Block besch\x84"
                             "digt!\n\r";
// Lines end in line feed, then carriage return, the reverse of the usual order; the expected texts
// below have to keep it.
const std::string kTitle =
    "################# PixelVaultMaker V2.20  Resourcen-Info #################\n\r\n\r";

// The count is that of the archive, not of the rows printed: with three images and no marks it
// still says 3.
std::string head(const std::string& name, unsigned count) {
    return kTitle + "Resourcen-Name: " + name + "   Anzahl Bilder: " + std::to_string(count) +
           "\n\r\n\r";
}

class Report : public ::testing::Test {
  protected:
    // The fixture is kept as a copy so that a test can take its bytes later and damage them. The
    // file must be written before the engine takes it.
    void use(const ResourceFixture& f) {
        fixture = f;
        fixture.write(kResource);
        engine.take(fixture, kResource);
    }
    /// The file as rewritten by the test is the one held.
    void rewrite(const std::vector<std::uint8_t>& bytes) {
        writeFileBytes(kResource, bytes);
        // Without this the archive would still carry the stamp of the file before the rewrite.
        engine.archive.stamp = pathStamp(kResource);
    }
    // No marks at all (null) prints each row up to the image count; otherwise a row needs its mark
    // set.
    std::string text(bool all) {
        return reportText(engine.archive, {all ? nullptr : &engine.marks, kResource}).text;
    }

    // Declared first, so it is there before the engine and destroyed after it; kResource is a
    // relative name.
    TempWorkDir dir;
    ResourceFixture fixture;
    FixtureEngine engine;
};

TEST_F(Report, TheLineOfAnImageHasItsSevenFields) {
    ResourceFixture f;
    // The second name fills its eight columns. Its offset is 71702 + 26 header bytes + 320 x 200
    // pixels = 135728.
    f.images = {patternImage("HAUS", 320, 200), patternImage("ABCDEFGH", 7, 5)};
    f.images[1].paletteNumber = 9;
    use(f);
    const std::string haus =
        "Nr.:   1      HAUS  Offs:     71702  Pal:0  Pixel: 64000  X: 320  Y: 200";
    ASSERT_EQ(haus.size(), 72u);
    const std::string full =
        "Nr.:   2  ABCDEFGH  Offs:    135728  Pal:9  Pixel:    35  X:   7  Y:   5";
    EXPECT_EQ(text(true), head(kResource, 2) + haus + "\n\r" + full + "\n\r");
}

TEST_F(Report, WhichRowsArePrinted) {
    ResourceFixture f;
    f.images = {patternImage("A", 1, 1), patternImage("B", 2, 1), patternImage("C", 3, 1)};
    use(f);
    auto lineCount = [](const std::string& t) {
        std::size_t n = 0;
        // The head does not contain "Nr.:", so each hit is one row.
        for (std::size_t at = t.find("Nr.:"); at != std::string::npos; at = t.find("Nr.:", at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(lineCount(text(true)), 3u);
    EXPECT_EQ(text(false), head(kResource, 3)); // no marks: the head only
    // Marks count from 0 and the printed numbers from 1, so this is row 3, image C.
    engine.marks[2] = 1;
    engine.marks[5] = 1; // beyond the count
    const std::string marked = text(false);
    EXPECT_EQ(lineCount(marked), 1u);
    EXPECT_NE(marked.find("Nr.:   3         C"), std::string::npos);
    // The count alone limits the rows: the three loaded ones are still in the archive.
    engine.archive.imageCount = 0;
    EXPECT_EQ(text(true), head(kResource, 0));
}

TEST_F(Report, TheLastRowOfAFullDirectory) {
    ResourceFixture f;
    use(f);
    // Raises the count without adding images. The four digits of 4000 fill the number column,
    // leaving no space after the colon.
    engine.archive.imageCount = 4000;
    engine.archive.rows[3999].name = makeName("ABCDEFGH"); // an empty row: offset 0
    engine.marks[3999] = 1;
    EXPECT_EQ(text(false),
              head(kResource, 4000) + "Nr.:4000  ABCDEFGH  Offs:         0" + kDamaged);
}

TEST_F(Report, ARowWhoseHeaderCannotBeReadIsMarkedDamaged) {
    ResourceFixture f;
    f.images = {patternImage("HAUS", 320, 200), patternImage("BAUM", 7, 5)};
    f.images[0].paletteNumber = 3;
    use(f);

    // The second row's header lies past the end, or half of it does.
    for (const std::uint32_t past : {5000u, 13u}) {
        SCOPED_TRACE(past);
        auto bytes = fixture.bytes();
        // A header takes 26 bytes. With 13 the offset is 13 bytes before the end, so half of the
        // header is there; with 5000 it starts 4974 bytes behind the end.
        engine.archive.rows[1].offset = static_cast<std::uint32_t>(bytes.size()) - 26 + past;
        const std::string t = text(true);
        // The damaged second row must not spoil the first.
        EXPECT_NE(t.find("Pal:3  Pixel: 64000"), std::string::npos);
        EXPECT_EQ(t.substr(t.size() - kDamaged.size()), kDamaged);
    }

    // Deleted after loading: every row is marked.
    std::filesystem::remove(kResource);
    // Name and offset are still printed, as they come from the directory in memory; what the
    // header would have given is replaced by the damage text.
    const std::string gone = text(true);
    EXPECT_EQ(gone.find("64000"), std::string::npos);
    EXPECT_NE(gone.find("Offs:     71702" + kDamaged), std::string::npos);
}

TEST_F(Report, ARowWhosePixelsNoReaderCanTakeIsMarkedDamaged) {
    struct Case {
        const char* what;
        std::uint16_t rowPadding;
        std::size_t cut; // bytes cut off the end of the file
        // -1 leaves the count as the image gives it.
        std::int64_t pixelCount = -1;
        std::uint16_t palette = 0;
        // A padding only matters for writing the bitmap again: the pixels read as they are.
        std::string line = kDamaged;
    };
    const std::string asStored = "  Pal:0  Pixel:    35  X:   7  Y:   5\n\r";
    // The two paddings must print as usual. The other cases keep padding 1 and break one thing
    // each, such as a count of 7 for 7 x 5 = 35 pixels.
    for (const Case& c : {Case{"row padding 4", 4, 0, -1, 0, asStored},
                          Case{"row padding 65535", 65535, 0, -1, 0, asStored},
                          Case{"last pixel missing", 1, 1}, Case{"palette number 10", 1, 0, -1, 10},
                          Case{"pixel count not width x height", 1, 0, 7}}) {
        SCOPED_TRACE(c.what);
        ResourceFixture f;
        f.images = {patternImage("HAUS", 3, 2), patternImage("BAUM", 7, 5)};
        f.images[1].rowPadding = c.rowPadding;
        f.images[1].pixelCountOverride = c.pixelCount;
        f.images[1].paletteNumber = c.palette;
        use(f);
        auto bytes = fixture.bytes();
        // BAUM is the last image, so a cut of 1 takes its last pixel and leaves HAUS whole.
        bytes.resize(bytes.size() - c.cut);
        rewrite(bytes);
        const std::string t = text(true);
        EXPECT_NE(t.find("Nr.:   1      HAUS  Offs:     71702  Pal:0  Pixel:     6"),
                  std::string::npos)
            << t;
        // 71734 is the first offset, 71702, plus 26 header bytes and the 3 x 2 pixels of HAUS.
        EXPECT_NE(t.find("Nr.:   2      BAUM  Offs:     71734" + c.line), std::string::npos) << t;
    }
}

TEST_F(Report, ControlBytesInNamesBecomeQuestionMarksAndOtherBytesStay) {
    ResourceFixture f;
    // The second name starts with an escape sequence that a terminal would obey. In the third,
    // 0x8E has to stay while 0x7F is replaced.
    f.images = {patternImage("A\rB\nC", 3, 2), patternImage("\x1b]0;\x07", 3, 2),
                patternImage("H\x8eUS\x7f", 3, 2)};
    use(f);
    const std::string t = text(true);
    EXPECT_NE(t.find("Nr.:   1     A?B?C  Offs:"), std::string::npos) << t;
    EXPECT_NE(t.find("Nr.:   2     ?]0;?  Offs:"), std::string::npos) << t;
    EXPECT_NE(t.find("Nr.:   3     H\x8eUS?  Offs:"), std::string::npos) << t;
    // The only control bytes left are the line ends.
    std::string rest = t;
    // Removes whole line ends only, so a stray line feed or carriage return is still found below.
    for (std::size_t at; (at = rest.find("\n\r")) != std::string::npos;)
        rest.erase(at, 2);
    // The cast matters where char is signed: 0x8E would be negative there and pass for a control
    // byte.
    EXPECT_TRUE(std::none_of(rest.begin(), rest.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    })) << rest;
}

TEST_F(Report, PrintingSendsTheTextAsOneJob) {
    ResourceFixture f;
    f.images = {patternImage("HAUS", 3, 2)};
    use(f);
    // Null marks, as in text(true), so the job can be compared with that text.
    ASSERT_EQ(printReport(engine.printer, engine.archive, {nullptr, kResource}), PrintFault::None);
    ASSERT_EQ(engine.printer.jobs.size(), 1u);
    EXPECT_EQ(engine.printer.jobs[0], text(true));
}

TEST_F(Report, APrinterThatIsNotReadyOrFailsIsReported) {
    ResourceFixture f;
    f.images = {patternImage("HAUS", 3, 2)};
    use(f);
    struct Case {
        bool ready;
        bool accepts;
        // A printer that is not ready gets no job; one that fails has already been given it.
        std::size_t jobs;
        PrintFault fault;
    };
    for (const Case c :
         {Case{false, true, 0, PrintFault::NotReady}, Case{true, false, 1, PrintFault::Failed}}) {
        engine.printer.isReady = c.ready;
        engine.printer.accepts = c.accepts;
        engine.printer.jobs.clear();
        EXPECT_EQ(printReport(engine.printer, engine.archive, {nullptr, kResource}), c.fault);
        EXPECT_EQ(engine.printer.jobs.size(), c.jobs);
    }
}

} // namespace
} // namespace pixva::test
