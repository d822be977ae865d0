// SPDX-License-Identifier: GPL-3.0-or-later
// The manifest pixva.json of an import folder: it grows with every import, keeps each source's
// bitmap name, never lets one source replace another's bitmap, and a bad one stops import and
// build before anything is written.

#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include "resource/indexed_png.hpp"
#include "resource/manifest.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;

/// A 2 x 2 indexed PNG whose pixels all have index `shade`.
void writePicture(const std::string& path, std::uint8_t shade) {
    fs::create_directories(fs::path(path).parent_path());
    const std::vector<Rgb8> colours = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    writeFileBytes(path, encodeIndexedPng(2, 2, std::vector<std::uint8_t>(4, shade), colours));
}

Manifest manifestIn(const std::string& folder) {
    const ManifestRead read = readFolderManifest(folder);
    EXPECT_TRUE(read.manifest) << read.error;
    return read.manifest.value_or(Manifest{});
}

class CliManifest : public CliTest {
  protected:
    void SetUp() override { fs::create_directories(work.file("sprites")); }
    std::string sprite(const std::string& name) const { return work.file("sprites/" + name); }
};

TEST_F(CliManifest, ImportsGrowOneManifestAndEachSourceKeepsItsName) {
    writePicture(work.file("art/captain-right-0.png"), 1);
    writePicture(work.file("art/captain-right-1.png"), 2);
    writePicture(work.file("other/captain-right-0.png"), 3);

    const CliRun first =
        cli({"import", "-o", "sprites", "art/captain-right-0.png", "art/captain-right-1.png"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "art/captain-right-0.png -> CAPRIGH0.BMP\n"
                         "art/captain-right-1.png -> CAPRIGH1.BMP\n");
    const auto firstBitmap = readFileBytes(sprite("CAPRIGH0.BMP"));

    // Another picture of the same name takes the next free name, --force or not.
    const CliRun second = cli({"import", "-o", "sprites", "--force", "other/captain-right-0.png"});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, "other/captain-right-0.png -> CAPRIG~1.BMP\n");
    EXPECT_EQ(readFileBytes(sprite("CAPRIGH0.BMP")), firstBitmap);
    EXPECT_EQ(readFileText(sprite("import.txt")), "../art/captain-right-0.png -> CAPRIGH0.BMP\n"
                                                  "../art/captain-right-1.png -> CAPRIGH1.BMP\n"
                                                  "../other/captain-right-0.png -> CAPRIG~1.BMP\n");

    // A known source, named from inside the folder too, keeps its bitmap and replaces it only
    // with --force; a hotspot edited by hand stays.
    Manifest edited = manifestIn(work.file("sprites"));
    ASSERT_EQ(edited.images.size(), 3u);
    EXPECT_EQ(edited.images[1].name, "captain-right-1");
    edited.images[1].hotspot = Hotspot{1, 2};
    writeTextFile(sprite(kManifestName), manifestText(edited));
    writePicture(work.file("art/captain-right-1.png"), 3);
    const auto before = readFileBytes(sprite("CAPRIGH1.BMP"));
    const CliRun refused =
        runCli({"-C", sprite(""), "import", "../art/captain-right-1.png"}, scratch.path());
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("CAPRIGH1.BMP exists (--force replaces it)"), std::string::npos)
        << refused.err;
    EXPECT_EQ(readFileBytes(sprite("CAPRIGH1.BMP")), before);
    const CliRun forced = runCli(
        {"-C", sprite(""), "import", "--force", "../art/captain-right-1.png"}, scratch.path());
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(forced.out, "../art/captain-right-1.png -> CAPRIGH1.BMP\n");
    EXPECT_NE(readFileBytes(sprite("CAPRIGH1.BMP")), before);
    const Manifest after = manifestIn(work.file("sprites"));
    ASSERT_EQ(after.images.size(), 3u);
    EXPECT_EQ(after.images[1].hotspot, (Hotspot{1, 2}));

    // The archive depends on the manifest as on its bitmaps.
    const CliRun build = runProgram(PIXVA_BINARY_DIR "/pixva-cli",
                                    {"-C", sprite(""), "build", "GAME.RES", "--deps", "GAME.d"},
                                    scratch.path(), work.path());
    ASSERT_EQ(build.status, 0) << build.err;
    const std::string rule = readFileText(work.file("GAME.d"));
    EXPECT_NE(rule.find("CAPRIG~1.BMP " + sprite(kManifestName) + "\n"), std::string::npos) << rule;

    // The header gives each image's original name beside its id.
    const CliRun header =
        runCli({"-C", sprite(""), "header", "GAME.RES", "--modern", "-o", "-"}, scratch.path());
    ASSERT_EQ(header.status, 0) << header.err;
    EXPECT_NE(header.out.find("PIXVA_CAPRIGH0 = 0,\n    PIXVA_CAPRIGH1 = 1,\n"
                              "    PIXVA_CAPRIG_1 = 2\n"),
              std::string::npos)
        << header.out;
    EXPECT_NE(header.out.find("static const char *const PIXVA_NAMES[PIXVA_COUNT] = {\n"
                              "    \"captain-right-0\",\n    \"captain-right-1\",\n"
                              "    \"captain-right-0\"\n};\n"),
              std::string::npos)
        << header.out;

    // Exporting into the folder keeps the imported bitmaps, which differ from what the archive
    // gives back; --force replaces them and names their sources once.
    const auto imported = readFileBytes(sprite("CAPRIGH0.BMP"));
    const CliRun kept = runCli({"-C", sprite(""), "export", "GAME.RES"}, scratch.path());
    EXPECT_EQ(kept.status, 1);
    EXPECT_NE(kept.err.find("CAPRIGH0 not exported: a file of its name exists and differs"),
              std::string::npos)
        << kept.err;
    EXPECT_EQ(readFileBytes(sprite("CAPRIGH0.BMP")), imported);
    const CliRun replaced =
        runCli({"-C", sprite(""), "export", "--force", "GAME.RES"}, scratch.path());
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    const std::string line =
        "pixva-cli: replaced the bitmaps imported from ../art/captain-right-0.png, "
        "../art/captain-right-1.png, ../other/captain-right-0.png\n";
    EXPECT_NE(replaced.err.find(line), std::string::npos) << replaced.err;
    EXPECT_EQ(replaced.err.find("replaced"), replaced.err.rfind("replaced")) << "said once";
}

TEST_F(CliManifest, AFolderImportedBeforeManifestsKeepsTheNamesOfItsImportTxt) {
    // As an import without a manifest left it: the inputs as it was given them, from the
    // directory it ran in; a line of a removed bitmap, a line edited on another system, one
    // that is no mapping.
    writeTextFile(sprite("import.txt"), "art/captain-right-0.png -> CAPTAI~8.BMP\n"
                                        "art/spiky-iced.png -> SPIKY-IC.BMP (palette 2)\n"
                                        "art/mr-bomb.png -> MRBOMB.BMP (palette 2)\r\n"
                                        "art/gone.png -> GONE.BMP\n"
                                        "art/strip.png #3 -> STRIP3.BMP\n"
                                        "some notes\n"
                                        "\n");
    for (const char* bitmap : {"CAPTAI~8.BMP", "SPIKY-IC.BMP", "MRBOMB.BMP", "STRIP3.BMP"})
        writeBitmap(sprite(bitmap), {});
    for (const char* picture : {"captain-right-0", "spiky-iced", "mr-bomb", "captain-left-0"})
        writePicture(work.file(std::string("art/") + picture + ".png"), 1);

    // A build reads the listing as the manifest it stands for: the removed bitmap stops nothing.
    const CliRun build = runCli({"-C", sprite(""), "build", "GAME.RES"}, scratch.path());
    EXPECT_EQ(build.status, 0) << build.err;

    // The old names are the manifest's, so a known picture is refused as any known one is.
    const CliRun kept = cli({"import", "-o", "sprites", "art/captain-right-0.png"});
    EXPECT_EQ(kept.status, 1);
    EXPECT_NE(kept.err.find("CAPTAI~8.BMP exists (--force replaces it)"), std::string::npos)
        << kept.err;
    EXPECT_FALSE(fs::exists(sprite(kManifestName))) << "nothing imported, nothing written";

    const CliRun forced = cli({"import", "-o", "sprites", "--force", "art/captain-right-0.png",
                               "art/captain-left-0.png"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(forced.out, "art/captain-right-0.png -> CAPTAI~8.BMP\n"
                          "art/captain-left-0.png -> CAPLEFT0.BMP\n");
    EXPECT_FALSE(fs::exists(sprite("CAPRIGH0.BMP")));

    struct Entry {
        std::string bitmap, source, name, paletteGroup;
        int palette, slice;
    };
    std::vector<Entry> entries;
    for (const ManifestImage& image : manifestIn(work.file("sprites")).images)
        entries.push_back({image.bitmap, image.source, image.name, image.paletteGroup,
                           image.palette, image.slice});
    const auto same = [](const Entry& a, const Entry& b) {
        return std::tie(a.bitmap, a.source, a.name, a.paletteGroup, a.palette, a.slice) ==
               std::tie(b.bitmap, b.source, b.name, b.paletteGroup, b.palette, b.slice);
    };
    const std::vector<Entry> expected = {
        {"CAPTAI~8.BMP", "../art/captain-right-0.png", "captain-right-0", "CAPTAI~8", -1, -1},
        {"SPIKY-IC.BMP", "../art/spiky-iced.png", "spiky-iced", "SPIKY-IC", 2, -1},
        {"MRBOMB.BMP", "../art/mr-bomb.png", "mr-bomb", "SPIKY-IC", 2, -1},
        {"STRIP3.BMP", "../art/strip.png", "strip", "STRIP3", -1, 3},
        {"CAPLEFT0.BMP", "../art/captain-left-0.png", "captain-left-0", "CAPLEFT0", -1, -1},
    };
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_TRUE(same(entries[k], expected[k]))
            << k << ": " << entries[k].bitmap << " " << entries[k].source << " "
            << entries[k].paletteGroup;
    EXPECT_EQ(readFileText(sprite("import.txt")),
              "../art/captain-right-0.png -> CAPTAI~8.BMP\n"
              "../art/spiky-iced.png -> SPIKY-IC.BMP (palette 2)\n"
              "../art/mr-bomb.png -> MRBOMB.BMP (palette 2)\n"
              "../art/strip.png #3 -> STRIP3.BMP\n"
              "../art/captain-left-0.png -> CAPLEFT0.BMP\n");

    // From now on the manifest holds the names, and a later picture of the same stem takes
    // another: the old bitmap stays that of its source.
    writePicture(work.file("more/spiky-iced.png"), 2);
    const auto spiky = readFileBytes(sprite("SPIKY-IC.BMP"));
    const CliRun later = cli({"import", "-o", "sprites", "--force", "more/spiky-iced.png"});
    ASSERT_EQ(later.status, 0) << later.err;
    EXPECT_EQ(later.out.find("SPIKY-IC.BMP"), std::string::npos) << later.out;
    EXPECT_EQ(readFileBytes(sprite("SPIKY-IC.BMP")), spiky);
}

TEST_F(CliManifest, ABadManifestStopsImportAndBuildAndStaysAsItIs) {
    writePicture(work.file("art/new.png"), 1);
    writeBitmap(sprite("A.BMP"), {});
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"{\"images\": [\n  {\"bitmap\": \"A.BMP\", \"source\": \"a.png\"}\n",
         ":3: not valid JSON"},
        {"{\"images\": [\n  {\"bitmap\": \"A.BMP\", \"source\": \"a.png\"},\n"
         "  {\"bitmap\": \"GONE.BMP\", \"source\": \"g.png\"}\n]}",
         ":3: GONE.BMP is gone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        writeTextFile(sprite(kManifestName), c.text);
        const CliRun import = cli({"import", "-o", "sprites", "art/new.png"});
        EXPECT_EQ(import.status, 1);
        EXPECT_NE(import.err.find(std::string("sprites/pixva.json") + c.error), std::string::npos)
            << import.err;
        EXPECT_FALSE(fs::exists(sprite("NEW.BMP")));
        EXPECT_FALSE(fs::exists(sprite("import.txt")));

        const CliRun build = runCli({"-C", sprite(""), "build", "GAME.RES"}, scratch.path());
        EXPECT_EQ(build.status, 1);
        EXPECT_NE(build.err.find(std::string("pixva.json") + c.error), std::string::npos)
            << build.err;
        EXPECT_FALSE(fs::exists(sprite("GAME.RES")));
        EXPECT_EQ(readFileText(sprite(kManifestName)), c.text);
    }
}

/// The centre fields of the first image of an archive.
Hotspot firstCentre(const std::string& archive) {
    const auto bytes = readFileBytes(archive);
    const auto u16 = [&](std::size_t at) {
        return static_cast<std::uint16_t>(bytes.at(at) | bytes.at(at + 1) << 8);
    };
    const std::size_t block = u16(22 + 12) | static_cast<std::size_t>(u16(22 + 14)) << 16;
    return {u16(block + 20), u16(block + 22)};
}

TEST_F(CliManifest, BuildWritesTheHotspotsIntoTheCentreFields) {
    // A 7 x 5 picture: the default centre is 3,2.
    const std::vector<Rgb8> colours = {{0, 0, 0}, {255, 0, 0}};
    writeFileBytes(work.file("art/hero.png"),
                   (fs::create_directories(work.file("art")),
                    encodeIndexedPng(7, 5, std::vector<std::uint8_t>(35, 1), colours)));
    const struct {
        const char* hotspot; // nullptr: none given
        Hotspot centre;
    } cases[] = {{"3,4", {3, 4}},
                 {"bottom", {3, 4}},
                 {"top-right", {6, 0}},
                 {"center", {3, 2}},
                 {nullptr, {3, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hotspot ? c.hotspot : "none");
        fs::remove_all(work.file("sprites"));
        fs::create_directories(work.file("sprites"));
        std::vector<std::string> args = {"import", "-o", "sprites", "--force", "art/hero.png"};
        if (c.hotspot)
            args.insert(args.end(), {"--hotspot", c.hotspot});
        const CliRun import = cli(args);
        ASSERT_EQ(import.status, 0) << import.err;
        ASSERT_EQ(runCli({"-C", sprite(""), "build", "GAME.RES"}, scratch.path()).status, 0);
        EXPECT_EQ(firstCentre(sprite("GAME.RES")), c.centre);
    }
    // Without a hotspot the archive is the one a folder without a manifest gives.
    const auto withManifest = readFileBytes(sprite("GAME.RES"));
    fs::remove(sprite(kManifestName));
    ASSERT_EQ(runCli({"-C", sprite(""), "build", "GAME.RES"}, scratch.path()).status, 0);
    EXPECT_EQ(readFileBytes(sprite("GAME.RES")), withManifest);

    const CliRun bad = cli({"import", "-o", "sprites", "--hotspot", "feet", "art/hero.png"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("the hotspot is X,Y in pixels or center"), std::string::npos) << bad.err;
}

} // namespace
} // namespace pixva::test
