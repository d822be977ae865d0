// SPDX-License-Identifier: GPL-3.0-or-later
// Palette files of other programs written and read back, and the files those programs write.

#include "platform/video/frame_png.hpp"
#include "resource/palette_file.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pixva::test {
namespace {

/// Every 6-bit value in every channel somewhere, 63 among them.
Palette allValuesPalette() {
    Palette p{};
    // Channel c of entry k gets (22k + 7c) mod 64, so values stay below 64 and neighbouring
    // entries differ. Entry 1, for example, is 22, 29, 36.
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i] = static_cast<std::uint8_t>((i * 7 + i / 3) % 64);
    return p;
}

// Copies the characters one for one, so line ends and a byte order mark reach the decoder just as
// a case spells them.
std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

std::string textOf(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// One six-bit bank is widened once and sent through each encoder. The decoder is not told the
// format and has to recognise it from the bytes. Comparing the eight-bit colours first shows
// whether a mismatch comes from the file or from the narrowing after it.
TEST(PaletteFile, RoundTripsEveryFormatWithoutChangingAColour) {
    const Palette bank = allValuesPalette();
    const auto wide = widenPalette(bank);
    for (const auto format :
         {PaletteFileFormat::Gimp, PaletteFileFormat::Jasc, PaletteFileFormat::Png}) {
        SCOPED_TRACE(static_cast<int>(format));
        const std::vector<std::uint8_t> file = encodePaletteFile(format, wide, "Test");
        const auto colours = decodePaletteFile(file);
        ASSERT_TRUE(colours) << colours.error;
        ASSERT_EQ(colours->size(), 256u);
        EXPECT_EQ(*colours, std::vector<Rgb8>(wide.begin(), wide.end()));
        EXPECT_EQ(narrowPalette(*colours), bank);
    }
}

// The expected values agree with v * 4 + v / 16: 32 gives 128 + 2 = 130, and 63 gives 252 + 3 =
// 255. Dividing by four undoes this for every six-bit value, because v / 16 is at most 3. Other
// eight-bit values lose their low bits: 4 and 7 both narrow to 1.
TEST(PaletteFile, WidensAsTheDisplayAndNarrowsByFour) {
    Palette bank{};
    bank[0] = 63;
    bank[1] = 32;
    bank[2] = 1;
    const auto wide = widenPalette(bank);
    EXPECT_EQ(wide[0], (Rgb8{255, 130, 4}));
    EXPECT_EQ(wide[1], (Rgb8{0, 0, 0}));
    const Palette back = narrowPalette(std::vector<Rgb8>{{255, 128, 3}, {252, 4, 7}});
    EXPECT_EQ(std::vector<std::uint8_t>(back.begin(), back.begin() + 6),
              (std::vector<std::uint8_t>{63, 32, 0, 63, 1, 1}));
    EXPECT_EQ(back[6], 0); // colours the file did not hold are black
}

TEST(PaletteFile, WritesTheLinesEachProgramExpects) {
    Palette bank{};
    // Red of the last entry is the one value that is not black, so the end of each file can be
    // told from its beginning.
    bank[3 * 255] = 63;
    const auto wide = widenPalette(bank);
    // The name carries an escape character, which has to come out as an underscore, while the
    // printable characters after it stay.
    const std::string gpl =
        textOf(encodePaletteFile(PaletteFileFormat::Gimp, wide, "Slot\x1b[2J 3"));
    EXPECT_EQ(
        gpl.rfind("GIMP Palette\nName: Slot_[2J 3\nColumns: 16\n#\n  0   0   0\tIndex 0\n", 0), 0u)
        << gpl.substr(0, 80);
    // The leading line break ties the match to the start of a line, and so checks the padding to
    // three columns as well.
    EXPECT_NE(gpl.find("\n255   0   0\tIndex 255\n"), std::string::npos);
    const std::string pal = textOf(encodePaletteFile(PaletteFileFormat::Jasc, wide));
    EXPECT_EQ(pal.rfind("JASC-PAL\r\n0100\r\n256\r\n0 0 0\r\n", 0), 0u);
    EXPECT_TRUE(pal.ends_with("\r\n255 0 0\r\n"));

    // The picture is one row with a pixel for each entry, so pixel 255 shows entry 255.
    const auto png = decodePng(encodePaletteFile(PaletteFileFormat::Png, wide));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 256);
    EXPECT_EQ(png->height, 1);
    EXPECT_EQ(png->rgb[3 * 255], 255);
}

// The texts differ from the encoder's own output in line ends, separators, missing header lines,
// colour names or a leading byte order mark. The result has as many colours as the file, without
// filling up to 256.
TEST(PaletteFile, ReadsFilesAsOtherProgramsWriteThem) {
    const struct {
        const char* what;
        std::string text;
        std::vector<Rgb8> colours;
    } cases[] = {
        {"GIMP with comments, names and CR LF",
         "GIMP Palette\r\nName: Sky\r\nColumns: 4\r\n# made by hand\r\n\r\n"
         "255 128   3\tsun\r\n  0\t0 255 deep blue\r\n",
         {{255, 128, 3}, {0, 0, 255}}},
        {"GIMP without name or columns", "GIMP Palette\n1 2 3\n", {{1, 2, 3}}},
        {"JASC with LF line ends",
         "JASC-PAL\n0100\n2\n10 20 30\n40 50 60\n",
         {{10, 20, 30}, {40, 50, 60}}},
        {"JASC after a byte order mark",
         "\xEF\xBB\xBFJASC-PAL\r\n0100\r\n1\r\n7 8 9\r\n",
         {{7, 8, 9}}},
    };
    for (const auto& c : cases) {
        const auto colours = decodePaletteFile(bytesOf(c.text));
        ASSERT_TRUE(colours) << c.what << ": " << colours.error;
        EXPECT_EQ(*colours, c.colours) << c.what;
    }
}

TEST(PaletteFile, RefusesWhatIsNoPalette) {
    std::string tooMany = "GIMP Palette\n";
    // One colour more than a palette can hold.
    for (int i = 0; i < 257; ++i)
        tooMany += "1 1 1\n";
    // An intact PNG, so its size is the reason to refuse it. Its first 20 bytes serve as the
    // shortened case: 8 of signature, 8 of chunk length and type, and the 4 of the width, which
    // ends the data before the height.
    const std::vector<std::uint8_t> png16 =
        encodeIndexedPng(16, 1, std::vector<std::uint8_t>(16), std::vector<Rgb8>(1));
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"other text", bytesOf("hello\n1 2 3\n")},
        {"GIMP without colours", bytesOf("GIMP Palette\nName: x\n")},
        {"GIMP value above 255", bytesOf("GIMP Palette\n256 0 0\n")},
        {"GIMP negative value", bytesOf("GIMP Palette\n-1 0 0\n")},
        {"GIMP two values", bytesOf("GIMP Palette\n1 2\n")},
        {"GIMP glued name", bytesOf("GIMP Palette\n1 2 3x\n")},
        {"GIMP 257 colours", bytesOf(tooMany)},
        {"JASC other version", bytesOf("JASC-PAL\n0200\n1\n1 2 3\n")},
        {"JASC count 0", bytesOf("JASC-PAL\n0100\n0\n")},
        {"JASC count 257", bytesOf("JASC-PAL\n0100\n257\n1 2 3\n")},
        {"JASC fewer lines than its count", bytesOf("JASC-PAL\n0100\n2\n1 2 3\n")},
        {"JASC text after a colour", bytesOf("JASC-PAL\n0100\n1\n1 2 3 4\n")},
        {"PNG of 16 x 1", png16},
        {"PNG cut short", std::vector<std::uint8_t>(png16.begin(), png16.begin() + 20)},
    };
    for (const auto& c : cases) {
        const auto decoded = decodePaletteFile(c.bytes);
        EXPECT_FALSE(decoded) << c.what;
        // A refusal has to bring a reason, since callers show this text.
        EXPECT_FALSE(decoded.error.empty()) << c.what;
    }
}

// Letter case does not matter, a dot in a folder name is not taken for the extension, and a bare
// name equal to an extension has none.
TEST(PaletteFile, KnowsTheFormatByTheExtension) {
    EXPECT_EQ(paletteFormatOf("a.gpl"), PaletteFileFormat::Gimp);
    EXPECT_EQ(paletteFormatOf("DIR.X/A.PAL"), PaletteFileFormat::Jasc);
    EXPECT_EQ(paletteFormatOf("sky.Png"), PaletteFileFormat::Png);
    EXPECT_EQ(paletteFormatOf("sky.bmp"), std::nullopt);
    EXPECT_EQ(paletteFormatOf("gpl"), std::nullopt);
}

} // namespace
} // namespace pixva::test
