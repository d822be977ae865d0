// SPDX-License-Identifier: GPL-3.0-or-later
// The symbol renderer (with GLib) and the quantiser are loaded by the commands that use them
// and by no other: the batch tool does not name them as needed libraries, the commands that
// only read or pack never load them, and a command that needs a missing one fails with its
// name while the others work.

#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/image_tools.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <link.h>
#include <regex>
#include <sstream>

namespace pixva::test {
namespace {

// Every library the renderer, the quantiser and the GIF writer bring along.
const std::regex kOnDemandLibraries("chafa|glib|imagequant|gomp|pcre2|libgif");

/// The file the dynamic linker takes for `soname`; empty when it is not installed.
std::string installedLibrary(const char* soname) {
    void* handle = dlopen(soname, RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
    if (!handle)
        handle = dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
    link_map* map = nullptr;
    if (!handle || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map)
        return {};
    return std::filesystem::canonical(map->l_name).string();
}

/// An RGBA picture of more six-bit colours than a palette holds, or of one colour.
void writePictureToImport(const std::string& path, bool manyColours) {
    const std::uint32_t w = 64, h = 48;
    std::vector<std::uint8_t> rgba(w * h * 4, 255);
    if (manyColours)
        for (std::uint32_t i = 0; i < w * h; ++i) {
            rgba[4 * i] = static_cast<std::uint8_t>(4 * (i % w));
            rgba[4 * i + 1] = static_cast<std::uint8_t>(5 * (i / w));
        }
    writeRgbaPng(path, w, h, rgba);
}

class LibraryLoading : public CliTest {
  protected:
    LibraryLoading() {
        fixture.images = {patternImage("HAUS", 8, 4, 1), patternImage("BAUM", 3, 2, 2)};
        fixture.write(resource);
        writeBitmap(work.file("A.BMP"), patternBitmap(4, 3, 1));
        writeBitmap(work.file("B.BMP"), patternBitmap(2, 2, 2));
        writePictureToImport(work.file("photo.png"), true);
        writePictureToImport(work.file("flat.png"), false);
    }

    /// pixva-cli -C work ARGS in a mount namespace of its own where the file of each of
    /// `hidden` is replaced by an empty one; status -1 when this machine offers no such
    /// namespace.
    CliRun withoutLibraries(const std::vector<std::string>& hidden,
                            std::vector<std::string> args) const {
        std::string script;
        for (std::size_t i = 0; i < hidden.size(); ++i)
            script += "mount --bind /dev/null \"$" + std::to_string(i) + "\" || exit 99; ";
        script += "shift " + std::to_string(hidden.size() - 1) + "; exec \"$@\"";
        std::vector<std::string> all{"-Urm", "sh", "-c", script};
        all.insert(all.end(), hidden.begin(), hidden.end());
        all.insert(all.end(), {PIXVA_BINARY_DIR "/pixva-cli", "-C", work.path()});
        all.insert(all.end(), args.begin(), args.end());
        return runProgram("/usr/bin/unshare", all, scratch.path());
    }

    std::string resource = work.file("ART.RES");
    ResourceFixture fixture;
};

TEST_F(LibraryLoading, TheBatchToolNeedsNoneOfTheLibrariesItLoadsOnDemand) {
    const auto objdump = findProgram("objdump");
    if (!objdump)
        GTEST_SKIP() << "objdump is not installed";
    const CliRun run = runProgram(*objdump, {"-p", PIXVA_BINARY_DIR "/pixva-cli"}, scratch.path());
    ASSERT_EQ(run.status, 0) << run.err;
    std::string needed;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        if (line.find("NEEDED") != std::string::npos)
            needed += line + "\n";
    ASSERT_NE(needed.find("libc.so.6"), std::string::npos) << run.out;
    EXPECT_FALSE(std::regex_search(needed, kOnDemandLibraries)) << needed;
}

TEST_F(LibraryLoading, CommandsThatDoNotDrawOrQuantiseLoadNeither) {
    const std::vector<std::vector<std::string>> commands = {
        {"--version"},
        {"list", resource},
        {"list", "--json", resource},
        {"report", resource},
        {"header", resource},
        {"header", "--modern", "-o", work.file("art.h"), resource},
        {"export", resource, "-o", work.file("out")},
        {"export", resource, "--png", "-o", work.file("png")},
        {"build", "NEW.RES", "--no-log"},
        {"palette", "NEW.RES", "3", "A", "--copy"}, // after the build, from A.BMP
        {"show", resource, "BAUM", "--png", work.file("baum.png")},
        {"import", "flat.png", "-o", work.file("flat")},
    };
    std::filesystem::create_directory(work.file("out"));
    std::filesystem::create_directory(work.file("png"));
    std::filesystem::create_directory(work.file("flat"));
    for (const auto& args : commands) {
        std::vector<std::string> all{"LD_DEBUG=libs", PIXVA_BINARY_DIR "/pixva-cli", "-C",
                                     work.path()};
        all.insert(all.end(), args.begin(), args.end());
        const CliRun run = runProgram("/usr/bin/env", all, scratch.path());
        ASSERT_EQ(run.status, 0) << args[0] << ": " << run.err;
        // The dynamic linker names every library it looks up, at the start and on dlopen.
        ASSERT_NE(run.err.find("libc.so.6"), std::string::npos) << "no LD_DEBUG output";
        std::smatch loaded;
        EXPECT_FALSE(std::regex_search(run.err, loaded, kOnDemandLibraries))
            << args[0] << " loads " << loaded.str();
    }
}

TEST_F(LibraryLoading, OnlyTheCommandThatNeedsAMissingLibraryFails) {
    const std::string chafa = installedLibrary("libchafa.so.0");
    const std::string quantiser = installedLibrary("libimagequant.so.0");
    ASSERT_FALSE(chafa.empty());
    ASSERT_FALSE(quantiser.empty());
    if (withoutLibraries({chafa}, {"--version"}).status != 0)
        GTEST_SKIP() << "no mount namespace to hide a library in";

    struct Case {
        std::string hidden;
        std::vector<std::string> args;
        int status;
        const char* message; // on stderr; empty: no library named there
        const char* unwritten = "";
    };
    const Case cases[] = {
        {chafa,
         {"show", resource, "BAUM"},
         1,
         "pixva-cli: show cannot load libchafa.so.0, which draws on the terminal (--png FILE "
         "works without it)\n"},
        {chafa, {"show", resource, "BAUM", "--png", "baum.png"}, 0, ""},
        {chafa, {"list", resource}, 0, ""},
        {chafa, {"import", "photo.png"}, 0, ""},
        {quantiser,
         {"import", "photo.png"},
         1,
         "pixva-cli: photo.png not imported: the quantiser cannot start: libimagequant.so.0 "
         "cannot be loaded\n",
         "PHOTO.BMP"},
        {quantiser, {"import", "flat.png"}, 0, ""},
        {quantiser, {"export", resource, "--png", "--force"}, 0, ""},
        {quantiser, {"show", resource, "BAUM"}, 1, "show needs a terminal"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(work.file("PHOTO.BMP"));
        std::filesystem::remove(work.file("FLAT.BMP"));
        std::filesystem::remove(work.file("pixva.json")); // it would name the bitmaps removed
        const CliRun run = withoutLibraries({c.hidden}, c.args);
        const std::string what = c.args[0] + " without " + c.hidden;
        EXPECT_EQ(run.status, c.status) << what << ": " << run.err;
        if (*c.message) {
            EXPECT_NE(run.err.find(c.message), std::string::npos) << what << ": " << run.err;
        } else {
            EXPECT_EQ(run.err.find(".so."), std::string::npos) << what << ": " << run.err;
        }
        if (*c.unwritten) {
            EXPECT_FALSE(std::filesystem::exists(work.file(c.unwritten))) << what;
        }
    }
}

} // namespace
} // namespace pixva::test
