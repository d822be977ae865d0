// SPDX-License-Identifier: GPL-3.0-or-later
// Write C header: the exact bytes of "pixva.h", and that a failed write keeps the old one.

#include "tests/support/file_size_limit.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include "resource/report.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace pixva::test {
namespace {

// The file as it must be, with "\n" for each line end of the text file.
std::string expectedHeader(const std::string& count, const std::string& enumLines) {
    // The escapes \x81 and \x94 are the single CP437 bytes for the two umlauts, so the literals
    // stay independent of the encoding of this source. A hex escape swallows all hex digits that
    // follow it; here the next letters are "r" and "h", which end it.
    std::string text = "#ifndef __PIXVA.H\n"
                       "#define __PIXVA.H\n"
                       "//Name     : PIXVA.H - Header f\x81r Grafik-Resourcen\n"
                       "//Compiler : C (getestet mit BC++3.1)\n"
                       "//Modell   : Large\n"
                       "//Programm : PixelVaultMaker V2.20\n"
                       "//Autor    : PixelVault Team\n"
                       "\n"
                       "//********************************************\n"
                       "#include <defin.h>\n"
                       "\n"
                       "//Es folgt der Datentyp SPRITE (s. DEFIN.H):\n"
                       "\n"
                       "//struct SPRITE { \n"
                       "//                DWORD offset;   //Absolute Sprungadresse zum Bildheader\n"
                       "//                int x;          //Bildbreite\n"
                       "//                int y;          //Bildh\x94he\n"
                       "//                BYTE far *color;//Far-Pointer auf das Bild\n"
                       "//              };\n"
                       "//Es folgt die Deklaration der Sprites:\n"
                       "const WORD SPRITE_NUM=" +
                       count +
                       ";\n"
                       "\n"
                       "SPRITE far Sprite[SPRITE_NUM];\n"
                       "\n"
                       "//Es folgt die Durchnummerierung der Spritenamen:\n"
                       "//(Von 0 bis Anzahl der Bilder -1)\n"
                       "enum{\n" +
                       enumLines +
                       "    };\n"
                       "#endif\n";
    // The header has DOS line ends, so "#endif\n" must arrive as "#endif\r\n". Adding the '\r'
    // here keeps the literals above readable.
    std::string crlf;
    for (char c : text) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return crlf;
}

class CHeader : public ::testing::Test {
  protected:
    // Fills rows from 0 upwards and gives them distinct offsets. It leaves imageCount alone, so a
    // test can name more rows than it has written; write() sets the count.
    void setNames(std::initializer_list<const char*> names) {
        std::size_t row = 0;
        for (const char* n : names) {
            engine.archive.rows[row].name = makeName(n);
            engine.archive.rows[row].offset = kHeadSize + static_cast<std::uint32_t>(row);
            ++row;
        }
    }

    TempWorkDir dir;
    FixtureEngine engine;

    /// The header of the first `count` rows.
    bool write(std::uint16_t count) {
        // The count is set just before writing, so one test can write the same archive with
        // different counts.
        engine.archive.imageCount = count;
        return writeCHeader(engine.archive) == HeaderFault::None;
    }
};

TEST_F(CHeader, TheFileForNoImagesAndForTwo) {
    ASSERT_TRUE(write(0));
    EXPECT_EQ(readFileText("pixva.h"), expectedHeader("0", ""));

    setNames({"HAUS", "BAUM"});
    ASSERT_TRUE(write(2));
    EXPECT_EQ(readFileText("pixva.h"), expectedHeader("2", "       HAUS,\n       BAUM,\n"));
}

TEST_F(CHeader, NamesAreWrittenAsStoredAndOnlyBelowTheCount) {
    // "UNUSED" sits in row 3 while the count is 3, so rows 0 to 2 are written and it must not
    // appear. "1ST" and "A-B" are no C identifiers, yet they go out unchanged.
    setNames({"1ST", "A-B", "ABCDEFGH", "UNUSED"});
    ASSERT_TRUE(write(3));
    EXPECT_EQ(readFileText("pixva.h"),
              expectedHeader("3", "       1ST,\n       A-B,\n       ABCDEFGH,\n"));
}

TEST_F(CHeader, ControlBytesInANameBecomeQuestionMarksAndOtherBytesStay) {
    setNames({"A\rB\nC", "\x1b[6n", "X\x7f\x07", "H\x8eUS\xff"});
    ASSERT_TRUE(write(4));
    EXPECT_EQ(
        readFileText("pixva.h"),
        expectedHeader("4", "       A?B?C,\n       ?[6n,\n       X??,\n       H\x8eUS\xff,\n"));
}

TEST_F(CHeader, AnExistingFileIsReplaced) {
    // The old file is longer than the new header, so a write without truncation would leave a tail
    // of 'x' bytes.
    writeFileBytes("pixva.h", std::vector<std::uint8_t>(10000, 'x'));
    ASSERT_TRUE(write(0));
    EXPECT_EQ(readFileText("pixva.h"), expectedHeader("0", ""));
}

TEST_F(CHeader, AReadOnlyFileStaysAndIsReported) {
    writeFileBytes("pixva.h", {'o', 'l', 'd'});
    ::chmod("pixva.h", 0444);
    // On POSIX the mode 0444 does not stop a rename over the file, since that needs only a
    // writable directory. The writer has to refuse by itself.
    EXPECT_FALSE(write(0));
    EXPECT_EQ(readFileText("pixva.h"), "old");
}

TEST_F(CHeader, AFullDiskKeepsThePreviousFileAndIsReported) {
    writeFileBytes("pixva.h", {'o', 'l', 'd'});
    // With eight letters an enum line takes 7 + 8 + 1 + 2 = 18 bytes, so 4000 rows need 72000
    // bytes and run far past the limit of 2048.
    for (std::size_t row = 0; row < kDirectoryRows; ++row)
        engine.archive.rows[row].name = makeName("ABCDEFGH");
    bool result = true;
    {
        // The limit lives only in this block, so the checks below run after its destructor.
        const FileSizeLimit limit(2048);
        ASSERT_TRUE(limit.active());
        engine.archive.imageCount = 4000;
        result = writeCHeader(engine.archive) == HeaderFault::None;
    }

    EXPECT_FALSE(result);
    EXPECT_EQ(readFileText("pixva.h"), "old");
    // One file left means that the failed write also removed any temporary file of its own.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("."))
        ++files;
    EXPECT_EQ(files, 1u);
}

} // namespace
} // namespace pixva::test
