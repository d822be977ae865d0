// SPDX-License-Identifier: GPL-3.0-or-later
// What the README, the manual pages, the user manual and the programs' own texts tell a user,
// checked against what the programs do.
#include "platform/text_console.hpp"
#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/make_run.hpp"
#include "tests/support/pty_terminal.hpp"
#include "tests/support/resource_fixture.hpp"
#include "ui/too_small_notice.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
#include <unistd.h>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;

// The name is relative to the source tree, so the tests read the documents kept beside the code
// and not an installed copy.
std::string sourceFile(const std::string& name) {
    return readFileText(PIXVA_SOURCE_DIR "/" + name);
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again: "-" to "--" turns "a-b" into "a--b" and stops. The searched text must not be
// empty, or the loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

/// Every "at least W x H" (or "mindestens W x H") of a text, as "WxH"; the roff and the UTF-8
/// spellings of the times sign and of a fixed blank count as well.
std::vector<std::string> statedMinimumSizes(std::string text) {
    // The long roff sequence has to go first. Once the single "\~" had been turned into blanks,
    // the sequence around the times sign would no longer match.
    text = replaceAll(text, "\\~\\(mu\\~", " x ");
    text = replaceAll(text, "\xC3\x97", "x"); // U+00D7 in UTF-8
    text = replaceAll(text, "\\~", " ");
    // The \s+ also takes a line break, so a statement wrapped between its words still counts. "at
    // least 80 x 25" gives "80x25", whatever the blanks around the x.
    static const std::regex statement(R"((?:at\s+least|mindestens)\s+(\d+)\s*x\s*(\d+))");
    std::vector<std::string> sizes;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), statement);
         it != std::sregex_iterator(); ++it)
        sizes.push_back((*it)[1].str() + "x" + (*it)[2].str());
    return sizes;
}

TEST(UserDocuments, EveryStatementOfTheSmallestTerminalIsTheSizeTheProgramTakes) {
    TempDir scratch;
    const CliRun help = runProgram(PtyTerminal::pixvaPath(), {"--help"}, scratch.path());
    ASSERT_EQ(help.status, 0) << help.err;
    const struct {
        const char* where;
        std::string text;
    } sources[] = {
        {"README.md", sourceFile("README.md")},           {"pixva.1", sourceFile("docs/pixva.1")},
        {"PIXVA.TXT", sourceFile("docs/PIXVA.TXT")},      {"pixva --help", help.out},
        {"the too-small notice", tooSmallNotice(60, 20)},
    };
    // The expected size comes from the constants in the program's headers, so changing either one
    // makes each text that still names the old size fail.
    const std::string taken =
        std::to_string(kScreenColumns) + "x" + std::to_string(kMinimumTerminalRows);
    for (const auto& source : sources) {
        const std::vector<std::string> sizes = statedMinimumSizes(source.text);
        // Without this check a text whose wording no longer matches the pattern would pass, as the
        // loop below would have nothing to compare.
        EXPECT_FALSE(sizes.empty()) << source.where << " states no smallest terminal";
        for (const std::string& size : sizes)
            EXPECT_EQ(size, taken) << source.where;
    }
}

/// The example Makefile as the manual page prints it, between its two marker comments.
std::string makefileExample() {
    std::istringstream page(sourceFile("docs/pixva-cli.1"));
    std::string text, line;
    bool inside = false;
    while (std::getline(page, line)) {
        if (line == ".\\\" Makefile example: end")
            break;
        // Lines that start with a dot are roff requests and not part of the example, so they are
        // dropped. The begin marker is tested after this step, hence copying starts with the line
        // that follows it.
        if (inside && !line.starts_with('.'))
            text += line + "\n";
        if (line == ".\\\" Makefile example: begin")
            inside = true;
    }
    // The few roff escapes an example uses; any other would reach make unread.
    text = replaceAll(text, "\\-", "-");
    // The zero-width "\&" protects a leading dot in roff. A line "\&.PHONY: all" begins with a
    // backslash, so the loop above kept it, and here it becomes ".PHONY: all".
    text = replaceAll(text, "\\&", "");
    text = replaceAll(text, "\\e", "\\");
    EXPECT_EQ(text.find('\\'), std::string::npos) << "a roff escape left in\n" << text;
    return text;
}

/// `bitmap` edited an hour after everything else of its folder was written.
void touchAlone(const fs::path& folder, const fs::path& bitmap) {
    // Setting the times explicitly leaves a full hour between the bitmap and the rest, so the
    // result does not depend on how finely the file system stores times or how fast the test runs.
    const auto now = fs::file_time_type::clock::now();
    for (const auto& entry : fs::directory_iterator(folder))
        fs::last_write_time(entry.path(), now - std::chrono::hours(1));
    // This has to follow the loop, which has just set the bitmap back along with the other files.
    fs::last_write_time(bitmap, now);
}

TEST(UserDocuments, TheMakefileExampleRebuildsFromTheSpriteFolderAndFromItsParent) {
    if (!onPath("make"))
        GTEST_SKIP() << "make is not installed";
    const std::string makefile = makefileExample();
    ASSERT_NE(makefile.find("pixva-cli"), std::string::npos) << makefile;

    // The same Makefile text serves both places. In the sprite folder, SPRITES=. on the command
    // line overrides the value the Makefile itself assigns.
    const struct {
        const char* where;
        std::string makeIn; // below the test's folder
        std::vector<std::string> makeArgs;
    } places[] = {
        {"make in the parent of the sprites", ".", {}},
        {"make in the sprite folder", "sprites", {"SPRITES=."}},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.where);
        // Each place gets a new folder, so its first make starts without a resource. The sprites
        // are copied because make writes its results next to them.
        TempDir root;
        const fs::path sprites = fs::path(root.path()) / "sprites";
        fs::copy(PIXVA_SOURCE_DIR "/examples/sprites", sprites);
        const fs::path makeIn = fs::path(root.path()) / place.makeIn;
        writeTextFile((makeIn / "Makefile").string(), makefile);
        const fs::path resource = sprites / "GAME.RES";
        const auto make = [&](std::vector<std::string> extra = {}) {
            std::vector<std::string> args = place.makeArgs;
            args.insert(args.end(), extra.begin(), extra.end());
            return runMake(makeIn.string(), args);
        };

        const CliRun first = make();
        ASSERT_EQ(first.status, 0) << first.out << first.err;
        ASSERT_TRUE(fs::exists(resource)) << first.out;
        EXPECT_TRUE(fs::exists(sprites / "pixva.h")) << first.out;
        const CliRun again = make();
        EXPECT_EQ(again.status, 0) << again.err;
        // Make prints the commands it runs, so the absence of the program's name from the output
        // shows that no build command was started.
        EXPECT_EQ(again.out.find("pixva-cli"), std::string::npos)
            << "nothing changed, nothing to do\n"
            << again.out;

        // An example sprite (upper-case extension), then a new lower-case one, then that again.
        fs::copy_file(sprites / "BALL.BMP", sprites / "extra.bmp");
        for (const char* bitmap : {"SHIP.BMP", "extra.bmp", "extra.bmp"}) {
            SCOPED_TRACE(bitmap);
            touchAlone(sprites, sprites / bitmap);
            // With -q make runs no recipe and answers through its status: 0 for up to date, 1 for
            // out of date and 2 for an error. Testing for exactly 1 keeps a broken Makefile from
            // counting as out of date.
            EXPECT_EQ(make({"-q"}).status, 1) << "make sees the resource out of date";
            const CliRun rebuilt = make();
            EXPECT_EQ(rebuilt.status, 0) << rebuilt.err;
            EXPECT_NE(rebuilt.out.find("build GAME.RES"), std::string::npos) << rebuilt.out;
            EXPECT_EQ(make({"-q"}).status, 0) << "up to date after the build";
        }
        TempDir scratch;
        const CliRun listed = runCli({"-C", sprites.string(), "list", "GAME.RES"}, scratch.path());
        EXPECT_NE(listed.out.find(" extra "), std::string::npos) << listed.out;
    }
}

TEST(UserDocuments, TheReadmeNamesTheExampleSpritesABuildRefuses) {
    const std::string readme = sourceFile("README.md");
    const std::size_t claim = readme.find("refused on purpose");
    ASSERT_NE(claim, std::string::npos);
    // The paragraph runs from the claim to the next blank line, so sprites named earlier in the
    // README do not count. If no blank line follows, the length is larger than the rest of the
    // text and substr stops at its end.
    const std::string paragraph = readme.substr(claim, readme.find("\n\n", claim) - claim);
    std::set<std::string> named;
    static const std::regex bitmapName("`([A-Z0-9_]+\\.BMP)`");
    for (auto it = std::sregex_iterator(paragraph.begin(), paragraph.end(), bitmapName);
         it != std::sregex_iterator(); ++it)
        named.insert((*it)[1].str());

    TempDir work, scratch;
    const fs::path sprites = fs::path(work.path()) / "sprites";
    fs::copy(PIXVA_SOURCE_DIR "/examples/sprites", sprites);
    const CliRun build =
        runCli({"-C", sprites.string(), "build", "GAME.RES", "--json"}, scratch.path());
    // Refused bitmaps do not make the build fail: it reports them and still ends with 0.
    ASSERT_EQ(build.status, 0) << build.err;
    std::set<std::string> refused;
    // Only an entry whose file name is followed directly by "reasons" is a refusal. The raw string
    // needs its own delimiter because the pattern itself contains a parenthesis followed by a
    // quote.
    static const std::regex refusal(R"re(\{"file": "([^"]+)", "reasons")re");
    for (auto it = std::sregex_iterator(build.out.begin(), build.out.end(), refusal);
         it != std::sregex_iterator(); ++it)
        refused.insert((*it)[1].str());
    // Comparing sets catches both directions, a refused sprite the README leaves out and a named
    // one that the build accepts, and makes the order irrelevant.
    EXPECT_EQ(named, refused) << paragraph;

    // The one refused for its size only is packed by a HiRes build, as the README says.
    const CliRun hires =
        runCli({"-C", sprites.string(), "build", "HIRES.RES", "--hires", "--json"}, scratch.path());
    // Both checks are needed: the second alone would also pass if the report did not mention
    // TITLE.BMP at all.
    EXPECT_NE(hires.out.find("\"TITLE.BMP\""), std::string::npos) << hires.out;
    EXPECT_EQ(hires.out.find("{\"file\": \"TITLE.BMP\", \"reasons\""), std::string::npos);
}

/// The shell block of the README that holds `line`, without its fences.
std::string readmeShellBlock(const std::string& line) {
    const std::string readme = sourceFile("README.md");
    // The newlines on both sides make this a match of a whole line, and the position found is that
    // of the newline before it.
    const std::size_t at = readme.find("\n" + line + "\n");
    if (at == std::string::npos)
        return {};
    // If the line is the first of its block, the newline found above is the one that ends the
    // opening fence. The fence then starts five characters earlier, so the backward search still
    // finds it. The 6 below is the length of the fence with its newline.
    const std::size_t begin = readme.rfind("```sh\n", at);
    const std::size_t end = readme.find("```", at);
    return begin == std::string::npos || end == std::string::npos
               ? std::string{}
               : readme.substr(begin + 6, end - begin - 6);
}

TEST(UserDocuments, TheReadmeTourOfTheBatchToolRunsAsTyped) {
    const std::string pathLine = "export PATH=$PWD/build:$PATH";
    std::string script = readmeShellBlock(pathLine);
    // A block that was not found comes back empty and fails here, before the erase below relies on
    // the path line being present.
    ASSERT_NE(script.find(" import "), std::string::npos) << script;
    // This build's programs come first on the path instead, whatever folder they were built in.
    script.erase(script.find(pathLine), pathLine.size());

    TempDir home, scratch;
    writeTextFile(home.file("tour.sh"), script);
    const char* path = std::getenv("PATH");
    // HOME points to a temporary folder, so the tour's pixva-try folder is made there and not in
    // the user's home. With -eu bash stops at the first failing command or unset variable, so a
    // broken step in the middle shows in the status.
    const CliRun run = runProgram(
        "/usr/bin/env",
        {"HOME=" + home.path(), "PATH=" + std::string(PIXVA_BINARY_DIR) + ":" + (path ? path : ""),
         "bash", "-eu", home.file("tour.sh")},
        scratch.path(), PIXVA_SOURCE_DIR);
    ASSERT_EQ(run.status, 0) << script << "\n---\n" << run.out << run.err;
    const fs::path tour = fs::path(home.path()) / "pixva-try";
    for (const char* made : {"sprites/GAME.RES", "GAME.d", "sprites/SHIP.gpl", "sprites/ship.png",
                             "art/SHIP.png", "imported/SHIP.BMP", "imported/BALL.BMP",
                             "imported/MORE.RES", "catalogue/index.html", "catalogue/img0000.png"})
        EXPECT_TRUE(fs::exists(tour / made)) << made << "\n" << run.out << run.err;
    EXPECT_NE(run.out.find("MORE.RES: 2 images"), std::string::npos) << run.out;
}

} // namespace
} // namespace pixva::test
