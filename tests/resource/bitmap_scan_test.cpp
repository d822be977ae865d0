// SPDX-License-Identifier: GPL-3.0-or-later
// The scan of "*.bmp": which files a build may take, in which order, and what the log says
// about the others.

#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;

// Runs each scan on real files in a temporary directory and compares the names returned with the
// text of the log. Tests set the options on the shared engine before they scan. Loops over cases
// usually make a directory and an engine of their own, because the log is appended to and the
// files of an earlier case would be found again.
class BitmapScan : public ::testing::Test {
  protected:
    std::vector<std::string> scan(std::string_view excluded = {}) { return engine.scan(excluded); }

    // An absent log reads as empty text, so a test that must tell the two apart asks fs::exists
    // itself.
    std::string log() const { return fs::exists(kErrorLogName) ? readFileText(kErrorLogName) : ""; }

    TempWorkDir dir;
    FixtureEngine engine;
};

// Builds one complete log entry. The reasons bring their own CR LF, so the last CR LF here is the
// empty line that closes the entry; with one reason an entry has three line ends.
std::string entry(const std::string& name, const std::string& reasons) {
    return "Datei " + name + " konnte nicht eingelesen werden!\r\n" + reasons + "\r\n";
}

struct RefusalCase {
    const char* label;
    BitmapRecipe recipe;
    std::uint8_t hiRes;
    const char* reasons; // the lines between the first and the empty one, CP437, CR LF
};

// Each failed test adds a line, in the order colour depth, width, height: 640 x 480 at 24 bit
// gives three. Without the signature there is one line only, whatever else is wrong. A height is
// reported without its sign, so -201 reads as 201.
TEST_F(BitmapScan, RefusedFilesAreLoggedWithEveryFailedTest) {
    const RefusalCase cases[] = {
        {"24 bit, too wide and too high",
         {.width = 640, .height = 480, .biBitCount = 24},
         0,
         "Falsche Farbtiefe: 24 Bit!\r\nFalsche Bildbreite: 640 Pixel breit!\r\n"
         "Falsche Bildh\x94he: 480 Pixel hoch!\r\n"},
        {"one column too wide",
         {.width = 321, .height = 200},
         0,
         "Falsche Bildbreite: 321 Pixel breit!\r\n"},
        {"one row too high",
         {.width = 320, .height = 201},
         0,
         "Falsche Bildh\x94he: 201 Pixel hoch!\r\n"},
        {"top-down too high gives its number of rows",
         {.width = 20, .height = -201},
         0,
         "Falsche Bildh\x94he: 201 Pixel hoch!\r\n"},
        {"12-byte header read with its own field sizes",
         {.width = 700, .height = 3, .biBitCount = 24, .biSize = 12, .colourTableEntries = 0},
         0,
         "Falsche Farbtiefe: 24 Bit!\r\nFalsche Bildbreite: 700 Pixel breit!\r\n"},
        {"information header of no known size",
         {.width = 4, .height = 4, .biSize = 20},
         0,
         "Unbekannter Bitmap-Header: 20 Byte!\r\n"},
        {"HiRes picture without HiRes",
         {.width = 1024, .height = 768},
         0,
         "Falsche Bildbreite: 1024 Pixel breit!\r\nFalsche Bildh\x94he: 768 Pixel hoch!\r\n"},
        {"one column beyond HiRes",
         {.width = 1025, .height = 768},
         1,
         "Falsche Bildbreite: 1025 Pixel breit!\r\n"},
        {"4 bit", {.width = 8, .height = 8, .biBitCount = 4}, 0, "Falsche Farbtiefe: 4 Bit!\r\n"},
        {"no signature hides every other fault",
         {.width = 2000, .height = 2000, .bfType = 0x4D43, .biBitCount = 24},
         0,
         "Dateikennung unbekannt!\r\n"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.label);
        TempWorkDir caseDir;
        FixtureEngine caseEngine;
        caseEngine.options.hiRes = c.hiRes;
        writeBitmap("PIC.BMP", c.recipe);
        EXPECT_TRUE(caseEngine.scan().empty());
        EXPECT_EQ(readFileText(kErrorLogName), entry("PIC.BMP", c.reasons));
    }
}

// The limits are 320 x 200 without HiRes and 1024 x 768 with it. HiRes sets no minimum, so 1 x 1
// passes, and 0 x 0 is accepted as well.
TEST_F(BitmapScan, SizeLimitsAreInclusive) {
    struct Case {
        std::uint32_t width;
        std::int32_t height;
        std::uint8_t hiRes;
    } const cases[] = {{320, 200, 0}, {1024, 768, 1}, {0, 0, 0}, {1, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        TempWorkDir caseDir;
        FixtureEngine caseEngine;
        caseEngine.options.hiRes = c.hiRes;
        writeBitmap("PIC.BMP", {.width = c.width, .height = c.height});
        EXPECT_EQ(caseEngine.scan().size(), 1u);
        EXPECT_FALSE(fs::exists(kErrorLogName));
    }
}

TEST_F(BitmapScan, NonBitmapsAndShortFilesAreUnknownAndNeverBorrowAHeader) {
    writeBitmap("GOOD.BMP", {.width = 4, .height = 4});
    writeTextFile("TEXT.BMP", std::string(200, 'x'));
    // A prefix of a good bitmap: a stale header buffer would make it pass.
    const auto good = bitmapBytes({.width = 4, .height = 4});
    // 53 bytes are one short of the 14-byte file header plus the 40-byte information header, so
    // the signature is right and the length alone must refuse the file.
    writeFileBytes("SHORT.BMP", std::vector<std::uint8_t>(good.begin(), good.begin() + 53));
    writeTextFile("EMPTY.BMP", "");

    EXPECT_EQ(scan(), std::vector<std::string>{"GOOD.BMP"});
    const std::string text = log();
    for (const char* name : {"TEXT.BMP", "SHORT.BMP", "EMPTY.BMP"})
        EXPECT_NE(text.find(entry(name, "Dateikennung unbekannt!\r\n")), std::string::npos) << name;
    // Three entries of three lines each. The count rules out a fourth entry, which the searches
    // above would not notice.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9);
}

// Rows of 5 pixels take 8 bytes, so a complete 5 x 4 file has 1078 + 4 * 8 = 1110 bytes. Without
// the last padding, 1107 are enough. The real length counts and not bfSize: three rows end at 1102
// and are refused although bfSize says 1110.
TEST_F(BitmapScan, BitmapsTooShortForTheirPixelsAreRefused) {
    struct Case {
        const char* label;
        BitmapRecipe recipe;
        bool accepted;
    } const cases[] = {
        {"complete", {.width = 5, .height = 4}, true},
        {"last row without its padding", {.width = 5, .height = 4}, true},
        {"one row missing", {.width = 5, .height = 4, .bfSize = 1110, .rowsWritten = 3}, false},
        {"no pixels at all", {.width = 5, .height = 4, .bfSize = 1110, .rowsWritten = 0}, false},
        {"rows claimed beyond the end", {.width = 5, .height = 4, .bfOffBits = 5000}, false},
        {"height 0 needs no pixels", {.width = 5, .height = 0}, true},
        {"bfSize 0, width a multiple of 4", {.width = 8, .height = 4, .bfSize = 0}, true},
        {"bfSize 0, one row missing",
         {.width = 8, .height = 4, .bfSize = 0, .rowsWritten = 3},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempWorkDir caseDir;
        FixtureEngine caseEngine;
        auto bytes = bitmapBytes(c.recipe);
        // The label chooses the cut: only the case with "padding" in its label loses its last 3
        // bytes, so renaming a label can change what is tested.
        if (std::string(c.label).find("padding") != std::string::npos)
            bytes.resize(bytes.size() - 3);
        writeFileBytes("PIC.BMP", bytes);
        EXPECT_EQ(caseEngine.scan().size(), c.accepted ? 1u : 0u);
        if (!c.accepted) {
            EXPECT_EQ(readFileText(kErrorLogName),
                      entry("PIC.BMP", "Datei ist k\x81rzer als ihre Bilddaten!\r\n"));
        }
    }
}

TEST_F(BitmapScan, LogOffWritesNothing) {
    engine.options.logFile = 0;
    writeTextFile("B.BMP", "not a bitmap");
    writeBitmap("TOOLONGNAME.BMP", {});
    EXPECT_TRUE(scan().empty());
    EXPECT_FALSE(fs::exists(kErrorLogName));
}

TEST_F(BitmapScan, LaterScansAppendToTheLog) {
    writeTextFile("B.BMP", "not a bitmap");
    scan();
    writeTextFile("C.BMP", "no bitmap either");
    // If it stayed, the second scan would log B.BMP again and the text would hold three entries.
    fs::remove("B.BMP");
    scan();
    EXPECT_EQ(log(), entry("B.BMP", "Dateikennung unbekannt!\r\n") +
                         entry("C.BMP", "Dateikennung unbekannt!\r\n"));
}

TEST_F(BitmapScan, SortOrdersByBytesAndOffKeepsTheSearchOrder) {
    for (const char* name : {"c.bmp", "B.BMP", "a.bmp", "_X.BMP", "A1.BMP"})
        writeBitmap(name, {});
    // Capitals come before the underscore and that before small letters (A is 0x41, _ is 0x5F, a
    // is 0x61), so a.bmp follows B.BMP.
    EXPECT_EQ(scan(), (std::vector<std::string>{"A1.BMP", "B.BMP", "_X.BMP", "a.bmp", "c.bmp"}));

    engine.options.sortByName = 0;
    std::vector<std::string> searchOrder;
    // The file system decides the directory order, so a second search of the unchanged directory
    // supplies the expected names.
    for (const FoundFile& f : engine.search.find("*.bmp"))
        searchOrder.push_back(f.name);
    EXPECT_EQ(scan(), searchOrder);
}

TEST_F(BitmapScan, FindsOrdinaryFilesOfEveryLetterCaseOnly) {
    writeBitmap("LOWER.bmp", {});
    writeBitmap("Mixed.BmP", {});
    writeBitmap(".HIDDEN.BMP", {});
    writeBitmap("PIC.BMP.TXT", {});
    writeBitmap("TARGET.DAT", {});
    fs::create_symlink("TARGET.DAT", "LINK.BMP");
    fs::create_symlink("MISSING.DAT", "DANGLING.BMP");
    fs::create_directory("FOLDER.BMP");

    EXPECT_EQ(scan(), (std::vector<std::string>{"LINK.BMP", "LOWER.bmp", "Mixed.BmP"}));
    // The hidden file, the folder, the dangling link and the other endings are passed over by the
    // search, which is not a refusal and leaves no entry.
    EXPECT_FALSE(fs::exists(kErrorLogName));
    std::vector<FoundFile> found = engine.search.find("*.BMP");
    ASSERT_EQ(found.size(), 3u);
    const auto link = std::find_if(found.begin(), found.end(),
                                   [](const FoundFile& f) { return f.name == "LINK.BMP"; });
    ASSERT_NE(link, found.end());
    // The size is that of the file the link points to, not the length of the link itself.
    EXPECT_EQ(link->size, fs::file_size("TARGET.DAT"));
}

TEST_F(BitmapScan, NamesThatAreNotDosNamesAreRefusedWithTheirReason) {
    writeBitmap("NINECHARS.BMP", {});
    writeBitmap("TWO.DOTS.BMP", {});
    writeBitmap("BLANK X.BMP", {});
    writeBitmap("OK_8CHAR.BMP", {});
    EXPECT_EQ(scan(), std::vector<std::string>{"OK_8CHAR.BMP"});
    const std::string text = log();
    for (const char* name : {"NINECHARS.BMP", "TWO.DOTS.BMP", "BLANK X.BMP"})
        EXPECT_NE(text.find(entry(name, "Dateiname ist kein DOS-Name (8.3)!\r\n")),
                  std::string::npos)
            << name;
}

TEST_F(BitmapScan, LoggedNamesCannotAddLinesToTheLog) {
    // The line feed is logged as a question mark. Written as it stands, it would split the entry,
    // and the second half would begin with Datei like a new one.
    writeBitmap("EVIL\nDatei.bmp", {});
    EXPECT_TRUE(scan().empty());
    EXPECT_EQ(log(), entry("EVIL?Datei.bmp", "Dateiname ist kein DOS-Name (8.3)!\r\n"));
}

// The cases lie on both sides of each limit: eight and nine characters before the dot, three and
// four after it. The extension may be missing, but the part before the dot may not. Small letters
// pass; a blank, a tab, an asterisk and a byte above ASCII do not.
TEST(DosFileName, EightDotThreePrintableAscii) {
    struct Case {
        const char* name;
        bool dos;
    } const cases[] = {
        {"A.BMP", true},
        {"ABCDEFGH.BMP", true},
        {"a.b", true},
        {"NODOT", true},
        {"ABCDEFGHI.BMP", false},
        {"A.BMPX", false},
        {".BMP", false},
        {"", false},
        {"A.B.C", false},
        {"A B.BMP", false},
        {"A*.BMP", false},
        {"A\x81.BMP", false},
        {"A\tB.BMP", false},
        {"A~1.BMP", true},
        {"ABCDEFGHIJKLM", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isDosFileName(c.name), c.dos) << c.name;
}

TEST_F(BitmapScan, TheResourceBeingWrittenIsNeverTaken) {
    writeBitmap("OUT.BMP", {});
    writeBitmap("PIC.BMP", {});
    EXPECT_EQ(scan("OUT.BMP"), std::vector<std::string>{"PIC.BMP"});
    // The same file under another spelling of its path.
    EXPECT_EQ(scan(dir.path() + "/OUT.BMP"), std::vector<std::string>{"PIC.BMP"});
}

TEST_F(BitmapScan, StopsAtTheFourThousandthAcceptedFileAndLogsEveryFileAfterIt) {
    writeBitmap("SEED.DAT", {.width = 2, .height = 2});
    for (int i = 0; i < 4003; ++i)
        fs::create_hard_link("SEED.DAT", "P" + std::to_string(i) + ".BMP");
    for (int i = 0; i < 40; ++i)
        writeTextFile("BAD" + std::to_string(i) + ".BMP", "");
    // The literal is split because a hex escape takes in every hex digit that follows it, and the
    // next letter, e, is one.
    const std::string pastLimit = "Mehr als 4000 Bilder: Datei bleibt drau\xE1"
                                  "en!\r\n";

    for (const std::uint8_t sort : {std::uint8_t{0}, std::uint8_t{1}}) {
        SCOPED_TRACE(sort ? "sorted" : "directory order");
        // Entries of the first round would otherwise precede those of the second. If there is no
        // log yet, remove just returns false.
        fs::remove(kErrorLogName);
        engine.options.sortByName = sort;
        // What the scan must do, worked out from the search order or the name order.
        std::vector<std::string> names;
        for (const FoundFile& f : engine.search.find("*.bmp"))
            names.push_back(f.name);
        if (sort)
            std::sort(names.begin(), names.end());
        std::vector<std::string> accepted;
        std::string expectedLog;
        for (const std::string& name : names) {
            // The limit is asked first, so a BAD file met after the 4000th accepted one gets the
            // limit's reason and not that of its content. In name order the 40 BAD files all come
            // before the P files, and exactly the last three P names are past the limit.
            if (accepted.size() == kDirectoryRows)
                expectedLog += entry(name, pastLimit);
            else if (name.rfind("BAD", 0) == 0)
                expectedLog += entry(name, "Dateikennung unbekannt!\r\n");
            else
                accepted.push_back(name);
        }
        EXPECT_EQ(scan(), accepted);
        EXPECT_EQ(log(), expectedLog);
    }
}

// The first accepted spelling holds the name, and later ones are refused with a reference to it.
// In byte order HERO.BMP precedes HERO.bmp and hero.bmp, so it is taken although it was written
// third. The file system must tell letter cases apart.
TEST_F(BitmapScan, NamesThatDifferOnlyInLetterCaseGiveOneImage) {
    struct Case {
        std::uint8_t sort;
        std::vector<std::string> names; // written in this order
        std::vector<std::string> taken;
        std::vector<std::pair<std::string, std::string>> refused; // name, first spelling
    } const cases[] = {
        {1,
         {"hero.bmp", "HERO.bmp", "HERO.BMP", "B.BMP"},
         {"B.BMP", "HERO.BMP"},
         {{"HERO.bmp", "HERO.BMP"}, {"hero.bmp", "HERO.BMP"}}},
        {1, {"Ab.bmp", "aB.BMP"}, {"Ab.bmp"}, {{"aB.BMP", "Ab.bmp"}}},
    };
    for (const Case& c : cases) {
        TempWorkDir caseDir;
        FixtureEngine caseEngine;
        caseEngine.options.sortByName = c.sort;
        for (const std::string& name : c.names)
            writeBitmap(name, {});
        EXPECT_EQ(caseEngine.scan(), c.taken);
        std::string expectedLog;
        for (const auto& [name, first] : c.refused)
            expectedLog += entry(name, "Gleicher DOS-Name wie " + first + "!\r\n");
        EXPECT_EQ(readFileText(kErrorLogName), expectedLog);
    }
    // A first spelling that is refused leaves the name to the next.
    {
        TempWorkDir caseDir;
        FixtureEngine caseEngine;
        caseEngine.options.sortByName = 1;
        writeTextFile("A.BMP", "no bitmap");
        writeBitmap("a.bmp", {});
        EXPECT_EQ(caseEngine.scan(), std::vector<std::string>{"a.bmp"});
        EXPECT_EQ(readFileText(kErrorLogName).find("Gleicher DOS-Name"), std::string::npos);
    }
    // Without Sort the directory's order decides which spelling is first.
    TempWorkDir dir2;
    FixtureEngine unsorted;
    unsorted.options.sortByName = 0;
    writeBitmap("x.bmp", {});
    writeBitmap("X.BMP", {});
    // Either spelling may come first, depending on the file system, so the search is asked.
    const std::string first = unsorted.search.find("*.bmp").front().name;
    EXPECT_EQ(unsorted.scan(), std::vector<std::string>{first});
}

} // namespace
} // namespace pixva::test

namespace pixva::test {
namespace {

// An asterisk stands for any run of characters, even none, a question mark for exactly one. The
// whole name must match: x.bmp.bmp passes only if the asterisk takes in the first .bmp. Letter
// case is ignored for ASCII only; the last pair are a small and a capital umlaut in UTF-8 and stay
// different.
TEST(SearchPattern, WildcardsMatchWhateverTheLetterCase) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    } const cases[] = {
        {"*.bmp", "A.BMP", true},
        {"*.bmp", "a.bMp", true},
        {"*.bmp", "A.BMPX", false},
        {"*.bmp", "BMP", false},
        {"*.bmp", "A.B.BMP", true},
        {"?.bmp", "AB.BMP", false},
        {"?.bmp", "A.BMP", true},
        {"*.b?p", "X.BZP", true},
        {"a*b*c", "aXXbYc", true},
        {"a*b*c", "aXXbYcd", false},
        {"*", "", true},
        {"*.bmp", "x.bmp.bmp", true},
        {"*.bmp", "Ä.bmp", true},
        {"\xC3\xA4.bmp", "\xC3\x84.bmp", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matchesPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

} // namespace
} // namespace pixva::test
