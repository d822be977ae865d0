// SPDX-License-Identifier: GPL-3.0-or-later
// Names typed in another letter case than the file's, as DOS names are not case-sensitive:
// which file a name stands for, and the operations that open a resource by it.

#include "resource/file_name_case.hpp"
#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include "resource/bitmap_export.hpp"
#include "resource/report.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;

// Checks that a name typed in any letter case leads to the file that is really there. The first
// tests compare resolveExistingFile and a FolderListing made beforehand against one table of
// expected answers. The later ones go through the engine: a resource stored in capitals is loaded,
// changed, exported and reported on under a name in small letters, and a build replaces a file
// spelled differently. Folder listings, sorted because directory iteration has no fixed order,
// prove that no second file came into being under the typed spelling.
std::vector<std::string> folderNames(const std::string& folder = ".") {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

/// resolveExistingFile through a listing of the name's folder made beforehand.
std::string resolvedThroughListing(const std::string& name) {
    // The slash stays with the folder, so "sub/game.res" splits into "sub/" and "game.res", and a
    // bare name gives an empty folder.
    const auto slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    // An empty answer means no match; the typed name is then handed back, as resolveExistingFile
    // does, so both ways can share one table.
    const std::string found = FolderListing(folder).find(name.substr(folder.size()));
    return found.empty() ? name : found;
}

TEST(FileNameCaseTest, ResolvesToTheOneFileOfThatNameWhateverItsCase) {
    struct Case {
        const char* what;
        std::vector<std::string> files; // a trailing "/" makes a folder
        std::string name;
        std::string resolved;
    };
    // An exact match wins, a single match in other case comes next, and anything else returns the
    // name as typed. That includes two candidates of equal right, where picking one would be a
    // guess. The two UTF-8 spellings differ in their second byte, 84 against A4, which lies
    // outside a to z and so does not fold.
    const Case cases[] = {
        {"exact spelling", {"SPRITES.RES"}, "SPRITES.RES", "SPRITES.RES"},
        {"small letters for capitals", {"SPRITES.RES"}, "sprites.res", "SPRITES.RES"},
        {"mixed case", {"Sprites.Res"}, "sPRITES.rES", "Sprites.Res"},
        {"two spellings, one exact", {"SPRITES.RES", "sprites.res"}, "sprites.res", "sprites.res"},
        {"two spellings, neither exact",
         {"SPRITES.RES", "Sprites.res"},
         "sprites.res",
         "sprites.res"},
        {"missing", {"OTHER.RES"}, "sprites.res", "sprites.res"},
        {"a folder is no file", {"SPRITES.RES/"}, "sprites.res", "sprites.res"},
        {"only a to z fold", {"\xC3\x84RGER.RES"}, "\xC3\xA4rger.res", "\xC3\xA4rger.res"},
        {"a wildcard names no file", {"SPRITES.RES"}, "sprites.*", "sprites.*"},
        {"a name with a folder never finds a file outside it",
         {"GAME.RES", "sub/"},
         "sub/game.res",
         "sub/game.res"},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case, since files left from an earlier one would change which
        // name is found.
        TempWorkDir dir;
        for (const std::string& file : c.files) {
            if (file.ends_with('/'))
                fs::create_directory(file);
            else
                writeFileBytes(file, {1, 2, 3});
        }
        EXPECT_EQ(resolveExistingFile(c.name), c.resolved) << c.what;
        EXPECT_EQ(resolvedThroughListing(c.name), c.resolved) << c.what << ", listed once";
    }
}

// Only the last part of the path is matched against the folder's files; the folder part comes back
// as it was given.
TEST(FileNameCaseTest, ANameWithAFolderIsResolvedInThatFolder) {
    TempWorkDir dir;
    fs::create_directory("sub");
    writeFileBytes("sub/GAME.RES", {1});
    EXPECT_EQ(resolveExistingFile("sub/game.res"), "sub/GAME.RES");
    EXPECT_EQ(resolveExistingFile(dir.file("sub/game.res")), dir.file("sub/GAME.RES"));
}

// The only resource on the disk is GAME.RES in capitals. Its two images differ in size, so width 7
// in a result identifies the second one.
class OpenedByAnyCase : public ::testing::Test {
  protected:
    OpenedByAnyCase() {
        fixture.images = {patternImage("HAUS", 3, 2), patternImage("BAUM", 7, 5, 9)};
        fixture.fillDistinctPalettes();
        fixture.write("GAME.RES");
    }
    TempWorkDir dir;
    ResourceFixture fixture;
    FixtureEngine engine;
};

TEST_F(OpenedByAnyCase, EveryOperationOnAResourceFindsItInSmallLetters) {
    const std::uint32_t second = fixture.offsetOf(1);
    struct Operation {
        const char* what;
        std::function<bool(FixtureEngine&)> run;
    };
    // The order counts, because all operations share one engine: loading fills the rows that the
    // later ones use, and it is the only step besides the report that is given the name in small
    // letters.
    const Operation operations[] = {
        {"load", [](FixtureEngine& e) { return e.load("game.res") == 2; }},
        {"image header",
         [](FixtureEngine& e) { return panelHeader(e.archive, e.archive.rows[1]).width == 7; }},
        {"palette",
         [&](FixtureEngine& e) {
             if (e.assign(second, 4, false).fault != PaletteFault::None)
                 return false;
             // Read back from the file in capitals, not from the archive in memory, to show that
             // the new palette number reached the existing file. The header of the second image
             // starts at its offset.
             const auto bytes = readFileBytes("GAME.RES");
             std::array<std::uint8_t, ImageHeader::kSize> header{};
             std::copy_n(bytes.begin() + second, header.size(), header.begin());
             return ImageHeader::decode(header).paletteNumber == 4;
         }},
        {"export",
         [](FixtureEngine& e) {
             return exportImage(e.archive, e.archive.rows[1]).result == ExportResult::Written &&
                    fs::exists("BAUM.bmp");
         }},
        {"report",
         [](FixtureEngine& e) {
             const std::string text = reportText(e.archive, {nullptr, "game.res"}).text;
             return text.find("Resourcen-Name: game.res ") != std::string::npos &&
                    text.find("X:   7") != std::string::npos;
         }},
    };
    for (const Operation& op : operations)
        EXPECT_TRUE(op.run(engine)) << op.what;
    // BAUM.bmp comes from the export step; a game.res beside GAME.RES would mean that some step
    // had written to the typed name.
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"BAUM.bmp", "GAME.RES"}))
        << "no file was made under the typed name";
}

// The listing shows that the old spelling is kept, and the size that the ten old bytes are gone:
// one image of 4 x 3 needs the head, one image header and 12 pixels.
TEST(FileNameCaseTest, BuildReplacesTheFileThatDiffersOnlyInCase) {
    TempWorkDir dir;
    writeFileBytes("OUT.RES", std::vector<std::uint8_t>(10, 'x'));
    BitmapRecipe recipe;
    recipe.width = 4;
    recipe.height = 3;
    writeBitmap("PIC.bmp", recipe);
    FixtureEngine engine;
    ASSERT_EQ(engine.build("out.res"), 1);
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"OUT.RES", "PIC.bmp"}));
    EXPECT_EQ(fs::file_size("OUT.RES"), kHeadSize + ImageHeader::kSize + 12u);
}

} // namespace
} // namespace pixva::test
