// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli header --modern: the header of an archive with awkward names compiled and linked
// from two files by every installed C and C++ compiler in strict modes.

#include "resource/modern_c_header.hpp"
#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace pixva::test {
namespace {

// Names are taken in list order and each one claims its identifier, so the order decides who gets
// a number. In the duplicates case SHIP claims G_SHIP, ship becomes G_SHIP_2, and the real SHIP_2
// then finds its own name gone and becomes G_SHIP_2_2. Ship skips the taken number and gets
// G_SHIP_3.
TEST(ModernHeaderNames, BecomeUniqueIdentifiers) {
    const struct {
        const char* what;
        std::vector<std::string> names;
        const char* prefix;
        std::vector<std::string> identifiers;
    } cases[] = {
        {"capitals after the prefix", {"ship", "Tree"}, "GAME", {"GAME_SHIP", "GAME_TREE"}},
        {"invalid characters",
         {"3d-ship", "A.B",
          "\x8E"
          "PFEL"},
         "P",
         {"P_3D_SHIP", "P_A_B", "P_PFEL"}},
        {"no double underscore", {"A--B", "_X_", "\x1b[2J"}, "P_", {"P_A_B", "P_X_", "P_2J"}},
        {"duplicates numbered",
         {"SHIP", "ship", "SHIP_2", "Ship"},
         "G",
         {"G_SHIP", "G_SHIP_2", "G_SHIP_2_2", "G_SHIP_3"}},
        {"a leading digit without a prefix", {"3D", "X"}, "", {"_3D", "X"}},
        {"a prefix that is no identifier", {"A"}, "9 lives", {"_9_lives_A"}},
        {"nothing usable in the name", {"\x01", ""}, "", {"IMAGE", "IMAGE_2"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cIdentifiers(c.names, c.prefix), c.identifiers) << c.what;
    // The third argument lists identifiers taken from the start, so an image called COUNT cannot
    // clash with the header's own count macro.
    EXPECT_EQ(cIdentifiers({"COUNT"}, "PIXVA", {"PIXVA_COUNT"}),
              std::vector<std::string>{"PIXVA_COUNT_2"});
}

// Looks for an executable `program` in each directory of PATH. An unset PATH is read as empty,
// because a string must not be built from a null pointer.
bool onPath(const std::string& program) {
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
    for (std::string dir; std::getline(path, dir, ':');)
        if (access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// Two files that use the header, one that only includes it: an unused table must not warn.
constexpr const char* kMain = R"(#include "game.h"
#include "game.h"
#include <stdio.h>
int other_count(void);
int main(void) {
    int i;
    printf("%d %d\n", GAME_COUNT, other_count());
    for (i = 0; i < GAME_COUNT; ++i)
        printf("%lu %u %u %u %u %u\n", GAME_images[i].offset, GAME_images[i].width,
               GAME_images[i].height, GAME_images[i].palette, GAME_images[i].centre_x,
               GAME_images[i].centre_y);
    printf("%d %d %d %d %d %s\n", GAME_3D_SHIP, GAME_SHIP, GAME_SHIP_2, GAME_COUNT_2,
           GAME_A_B_, GAME_images[GAME_PFEL].name);
    return 0;
}
)";
// Counts the table from a second translation unit, which gives the second number of the first
// output line. Linking it with main.c also shows that the header defines nothing twice across
// files.
constexpr const char* kOther = R"(#include "game.h"
int other_count(void) { return (int)(sizeof GAME_images / sizeof GAME_images[0]); }
)";
constexpr const char* kOnlyIncludes = R"(#include "game.h"
int only_includes(void);
int only_includes(void) { return 0; }
)";

// Each test starts with a GAME.RES in the work folder whose seven image names each strain the
// header in some way. Tests that need other images overwrite that file.
class ModernHeader : public CliTest {
  protected:
    ModernHeader() {
        fixture.images = {patternImage("3D-SHIP", 3, 2),
                          patternImage("ship", 7, 5),
                          patternImage("SHIP", 1, 1),
                          patternImage("COUNT", 4, 4),
                          patternImage("a\"b\\?\?=", 2, 2),
                          patternImage("\x1b[2J\x07", 1, 2),
                          patternImage("\x8E"
                                       "PFEL",
                                       5, 3)};
        // Distinct palette numbers show that the table takes each image's own value. They must be
        // set before the archive is written.
        fixture.images[1].paletteNumber = 9;
        fixture.images[6].paletteNumber = 3;
        fixture.write(work.file("GAME.RES"));
    }

    // Builds what kMain prints, from the fixture and not from the header, so a wrong offset or
    // size in the header shows up. The centre is the halved size rounded down: the 7 x 5 image
    // gives 3 2 and the 1 x 1 image 0 0.
    std::string expectedOutput() const {
        std::string out = "7 7\n";
        for (std::size_t i = 0; i < fixture.images.size(); ++i) {
            const FixtureImage& im = fixture.images[i];
            out += std::to_string(fixture.offsetOf(i)) + " " + std::to_string(im.width) + " " +
                   std::to_string(im.height) + " " + std::to_string(im.paletteNumber) + " " +
                   std::to_string(im.width / 2) + " " + std::to_string(im.height / 2) + "\n";
        }
        // The ids follow archive order, so GAME_COUNT_2 is 3. The last field is the name of image
        // 6 with its first byte intact, although its identifier GAME_PFEL drops that byte.
        return out + "0 1 2 3 4 \x8E"
                     "PFEL\n";
    }

    ResourceFixture fixture;
};

TEST_F(ModernHeader, CompilesAndLinksFromTwoFilesWithEveryCompiler) {
    const CliRun run =
        cli({"header", "GAME.RES", "--modern", "--prefix", "GAME", "-o", work.file("game.h")});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string header = readFileText(work.file("game.h"));
    // Odd bytes in image names must reach the header escaped. A byte above ASCII fails whether
    // char is signed (it is negative) or unsigned (it is over 0x7F); a tab or carriage return
    // fails as well.
    for (const char c : header)
        ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << int(c) << " in the header";
    EXPECT_FALSE(std::filesystem::exists(work.file("pixva.h")));
    // main.c includes the header twice, so the build also fails if its include guard does not
    // work.
    writeTextFile(work.file("main.c"), kMain);
    writeTextFile(work.file("other.c"), kOther);
    writeTextFile(work.file("only.c"), kOnlyIncludes);

    const struct {
        const char* compiler;
        const char* language;
        const char* standard;
    } builds[] = {
        {"gcc", "c", "c89"},   {"gcc", "c", "c99"},   {"g++", "c++", "c++11"},
        {"clang", "c", "c89"}, {"clang", "c", "c99"}, {"clang++", "c++", "c++11"},
    };
    // Missing compilers are passed over, so this count keeps the test from succeeding when none
    // was run.
    int compiled = 0;
    for (const auto& b : builds) {
        const std::string what = std::string(b.compiler) + " -std=" + b.standard;
        SCOPED_TRACE(what);
        if (!onPath(b.compiler)) {
            std::cout << "skipped: " << b.compiler << " is not installed\n";
            continue;
        }
        const std::string program = work.file("game");
        // Without this, a program left by the previous compiler could be run in place of the new
        // one.
        std::filesystem::remove(program);
        // -x fixes the language whatever the .c suffix suggests, and -Werror turns a single
        // warning into a failed build.
        const std::string command = std::string(b.compiler) + " -x " + b.language +
                                    " -std=" + b.standard +
                                    " -Wall -Wextra -Werror -pedantic -pedantic-errors main.c "
                                    "other.c only.c -o game";
        const CliRun build = runProgram("/bin/sh", {"-c", command}, scratch.path(), work.path());
        ASSERT_EQ(build.status, 0) << command << "\n" << build.err;
        const CliRun result = runProgram(program, {}, scratch.path());
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, expectedOutput());
        ++compiled;
    }
    EXPECT_GT(compiled, 0) << "no C compiler found";
}

TEST_F(ModernHeader, WritesToStdoutOrPixvaHAndLeavesTheClassicAlone) {
    const CliRun out = cli({"header", "GAME.RES", "--modern", "-o", "-"});
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_NE(out.out.find("#define PIXVA_COUNT 7\n"), std::string::npos) << out.out;
    EXPECT_NE(out.out.find("extern \"C\""), std::string::npos);
    EXPECT_NE(out.out.find("PIXVA_SHIP_2 = 2"), std::string::npos);
    // In the header the quote is escaped, the backslash doubled and each question mark written as
    // octal \077, so no trigraph can form.
    EXPECT_NE(out.out.find("{\"a\\\"b\\\\\\077\\077=\", "), std::string::npos) << out.out;
    EXPECT_FALSE(std::filesystem::exists(work.file("pixva.h")));

    ASSERT_EQ(cli({"header", "GAME.RES", "--modern"}).status, 0);
    // The default file must hold exactly what went to stdout.
    EXPECT_EQ(readFileText(work.file("pixva.h")), out.out);

    const CliRun classic = cli({"header", "GAME.RES"});
    ASSERT_EQ(classic.status, 0) << classic.err;
    // rfind from position 0 tests only the start of the text. The classic header has replaced the
    // modern one under the same name, with CRLF line ends.
    EXPECT_EQ(readFileText(work.file("pixva.h")).rfind("#ifndef __PIXVA.H\r\n", 0), 0u);
    // Without --modern, both `-o -` and --prefix are refused with status 2, while a damaged
    // archive gives status 1.
    EXPECT_EQ(cli({"header", "GAME.RES", "-o", "-"}).status, 2);
    EXPECT_EQ(cli({"header", "GAME.RES", "--prefix", "X"}).status, 2);
}

TEST(ModernHeaderNames, AvoidEveryIdentifierOfTheReader) {
    // Every name pixva_archive.h declares, found in its text.
    const std::string reader = readFileText(PIXVA_SOURCE_DIR "/resource/pixva_archive.h");
    int found = 0;
    for (std::size_t at = 0; (at = reader.find("ixva", at)) != std::string::npos; at += 4) {
        if (at == 0 || (reader[at - 1] != 'p' && reader[at - 1] != 'P'))
            continue;
        std::size_t end = at + 4;
        while (end < reader.size() &&
               (std::isalnum(static_cast<unsigned char>(reader[end])) || reader[end] == '_'))
            ++end;
        // `at` points one past the start of the name, so the slice begins one character earlier
        // and is one longer.
        const std::string id = reader.substr(at - 1, end - at + 1);
        // The shortest name kept is six characters plus one, such as pixva_x. An underscore just
        // before the match means it is the tail of a longer name.
        if (id.size() < 7 || id[5] != '_' || id[6] == '_' || (at >= 2 && reader[at - 2] == '_'))
            continue; // internal names hold "__"
        EXPECT_TRUE(isReaderIdentifier(id)) << id;
        ++found;
    }
    // Guards against a loop that finds nothing and so checks nothing. Repeated mentions of a name
    // count again.
    EXPECT_GT(found, 40);
    // The header makes names like these itself; if they counted as the reader's, they would be
    // numbered for no reason.
    for (const char* own :
         {"PIXVA_SHIP", "PIXVA_COUNT", "pixva_SHIP", "PIXVA_image", "pixva_sprite"})
        EXPECT_FALSE(isReaderIdentifier(own)) << own;
    // PIXVA_OK belongs to the reader, so even the first OK starts at _2 and the second gets _3,
    // while SHIP keeps its plain name.
    EXPECT_EQ(cIdentifiers({"OK", "ok", "PALETTES", "ERROR_IO", "SHIP"}, "PIXVA"),
              (std::vector<std::string>{"PIXVA_OK_2", "PIXVA_OK_3", "PIXVA_PALETTES_2",
                                        "PIXVA_ERROR_IO_2", "PIXVA_SHIP"}));
}

// A game that reads the archive with the reader and names its images with the header.
constexpr const char* kBesideReader = R"(#define PIXVA_ARCHIVE_IMPLEMENTATION
#include "pixva_archive.h"
#include "game.h"
#include <stdio.h>
int main(void) {
    pixva_archive archive;
    pixva_image image;
    unsigned index = 0;
    int ok = pixva_archive_open_file(&archive, "GAME.RES") == PIXVA_OK &&
             pixva_archive_find(&archive, @TABLE[@OK].name, &index) == PIXVA_OK &&
             pixva_archive_image(&archive, index, &image) == PIXVA_OK;
    pixva_archive_close(&archive);
    printf("%d %u %u %s\n", ok, index, image.width, @NAMES[@PALETTES]);
    return @COUNT == 3 ? 0 : 1;
}
)";

// The images OK and PALETTES clash with the reader's names under the prefix PIXVA but not under
// pixva, as C tells case apart. With pixva the table is called pixva_sprites, since pixva_image is
// already a type of the reader.
TEST_F(ModernHeader, CompilesBesideTheArchiveReader) {
    ResourceFixture named;
    named.images = {patternImage("SHIP", 2, 2), patternImage("OK", 5, 3),
                    patternImage("PALETTES", 1, 1)};
    named.write(work.file("GAME.RES"));
    const struct {
        const char* prefix;
        std::vector<std::pair<std::string, std::string>> names; // @X in the program
    } cases[] = {
        {"pixva",
         {{"@TABLE", "pixva_sprites"},
          {"@OK", "pixva_OK"},
          {"@NAMES", "pixva_NAMES"},
          {"@PALETTES", "pixva_PALETTES"},
          {"@COUNT", "pixva_COUNT"}}},
        {"PIXVA",
         {{"@TABLE", "PIXVA_images"},
          {"@OK", "PIXVA_OK_2"},
          {"@NAMES", "PIXVA_NAMES"},
          {"@PALETTES", "PIXVA_PALETTES_2"},
          {"@COUNT", "PIXVA_COUNT"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        std::string program = kBesideReader;
        // Replaces every occurrence of each placeholder. The loop ends because no replacement
        // contains an @, and the order is free because no placeholder begins another.
        for (const auto& [placeholder, name] : c.names)
            for (std::size_t at; (at = program.find(placeholder)) != std::string::npos;)
                program.replace(at, placeholder.size(), name);
        writeTextFile(work.file("game.c"), program);
        const CliRun run = cli(
            {"header", "GAME.RES", "--modern", "--prefix", c.prefix, "-o", work.file("game.h")});
        ASSERT_EQ(run.status, 0) << run.err;
        // Both compilers are required here: a missing one fails the test instead of being skipped.
        for (const char* compiler : {"cc -x c -std=c99", "c++ -x c++ -std=c++11"}) {
            const std::string command = std::string(compiler) +
                                        " -Wall -Wextra -Werror -pedantic -I" PIXVA_SOURCE_DIR
                                        "/resource game.c -o game";
            const CliRun build =
                runProgram("/bin/sh", {"-c", command}, scratch.path(), work.path());
            ASSERT_EQ(build.status, 0) << command << "\n" << build.err;
            // The program opens GAME.RES by its bare name, so it has to run in the work folder.
            const CliRun result = runProgram(work.file("game"), {}, scratch.path(), work.path());
            EXPECT_EQ(result.status, 0) << result.err;
            // The lookup succeeded (1), OK is image 1, its width is 5, and the name table gives
            // back PALETTES unchanged.
            EXPECT_EQ(result.out, "1 1 5 PALETTES\n");
        }
    }
    // The command is stricter than cIdentifiers, which accepts an empty prefix and puts an
    // underscore before a leading digit.
    const CliRun empty = cli({"header", "GAME.RES", "--modern", "--prefix", ""});
    EXPECT_EQ(empty.status, 2);
    EXPECT_NE(empty.err.find("--prefix needs a name that can begin a C identifier"),
              std::string::npos)
        << empty.err;
    EXPECT_EQ(cli({"header", "GAME.RES", "--modern", "--prefix", "__"}).status, 2);
}

// The third image's palette number becomes 10, which is refused, while the 9 in the intact archive
// is accepted. Stdout must stay empty, so no part of a header comes out before the damage is
// found.
TEST_F(ModernHeader, RefusesAnArchiveWithADamagedBlock) {
    auto bytes = fixture.bytes();
    bytes[fixture.offsetOf(2) + 10] = 10; // palette number 10
    writeFileBytes(work.file("GAME.RES"), bytes);
    const CliRun run = cli({"header", "GAME.RES", "--modern", "-o", "-"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
}

} // namespace
} // namespace pixva::test
