// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli catalogue and export --gif, run as the real binary: the page checked as HTML and
// opened in a headless browser, the GIF read back by Pillow.

#include "platform/vga_colours.hpp"
#include "platform/video/frame_png.hpp"
#include "resource/catalogue.hpp"
#include "resource/manifest.hpp"
#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/image_tools.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <unistd.h>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;

// Builds archives with a manifest, runs catalogue and export --gif on them, and checks the results
// with independent readers: tidy and headless Chromium for the page, Pillow for the GIF.
// CatalogueCli prepares an archive of five images whose last three form the animation walk, and
// CatalogueInBrowser adds a catalogue already written and a browser to open it. Expected colours
// are computed from the fixture's own pixels and palettes. A test that changes the fixture or the
// manifest must call writeArchive again before it runs the tool. Tests skip themselves when the
// outside program they need is not there.
ManifestImage frameEntry(std::string bitmap, std::string group, int frame,
                         std::uint8_t transparent) {
    ManifestImage image;
    // bitmap is moved from here, so the lines below read the member and not the parameter.
    image.bitmap = std::move(bitmap);
    image.source = image.bitmap + ".png";
    // Differs from the archive's name by the word "original", so the search test can tell a match
    // on the manifest's name from one on the image's own name.
    image.name = "original " + image.bitmap;
    image.group = std::move(group);
    image.frame = frame;
    image.transparent = transparent;
    return image;
}

// The manifest lists WALK1 before WALK0, so a result in the order 0, 1, 2 cannot come from the
// order of that list. The middle frame uses another palette than its neighbours, which catches an
// animation drawn with one palette throughout.
class CatalogueCli : public CliTest {
  protected:
    CatalogueCli() {
        fixture.images = {patternImage("HAUS", 3, 2, 90), patternImage("BAUM", 5, 4, 7),
                          patternImage("WALK0", 8, 8, 20), patternImage("WALK1", 8, 8, 60),
                          patternImage("WALK2", 8, 8, 100)};
        fixture.images[1].paletteNumber = 6;
        fixture.images[2].paletteNumber = 2;
        fixture.images[3].paletteNumber = 3;
        fixture.images[4].paletteNumber = 2;
        // Palettes that all differ make a picture drawn with the wrong one fail the colour
        // comparisons.
        fixture.fillDistinctPalettes();
        // Each frame's transparent index is one of its pixels: (1, 0), (2, 0), (3, 1).
        manifest.images = {frameEntry("WALK1.BMP", "walk", 1, 62),
                           frameEntry("WALK0.BMP", "walk", 0, 21),
                           frameEntry("WALK2.BMP", "walk", 2, 119)};
        writeArchive();
    }
    // Archive and manifest are written together so that they describe the same images; a test that
    // wants them to disagree changes just one of the two members first.
    void writeArchive() {
        fixture.write(work.file("OUT.RES"));
        writeTextFile(work.file(kManifestName), manifestText(manifest));
    }

    ResourceFixture fixture;
    Manifest manifest;
};

TEST_F(CatalogueCli, WritesThePageAndOnePngPerImage) {
    const CliRun run = cli({"catalogue", "OUT.RES", "-o", "site", "--title", "My sprites"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The three frames count as images and, together, as one animation.
    EXPECT_EQ(run.out, "site/index.html: 5 images, 1 animation\n");
    EXPECT_EQ(filesIn(work.file("site")),
              (std::vector<std::string>{"img0000.png", "img0001.png", "img0002.png", "img0003.png",
                                        "img0004.png", "index.html"}));
    const std::string page = readFileText(work.file("site/index.html"));
    EXPECT_NE(page.find("<title>My sprites</title>"), std::string::npos);
    // Offline: nothing the page loads lies outside its folder.
    for (const char* outside : {"http:", "https:", "//", "src=\"/", "<link", "@import"})
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    EXPECT_NE(page.find("image-rendering:pixelated"), std::string::npos);

    // Again over its own files: they are replaced, not added to.
    ASSERT_EQ(cli({"catalogue", "OUT.RES", "-o", "site"}).status, 0);
    // Five pictures and index.html.
    EXPECT_EQ(filesIn(work.file("site")).size(), 6u);
    // Without --title the page takes the name of the resource.
    EXPECT_NE(readFileText(work.file("site/index.html")).find("<title>OUT.RES</title>"),
              std::string::npos);

    // Of an archive of fewer images: no image of the earlier one is left to be mistaken for a
    // part of it; files of other names stay.
    for (const char* other : {"notes.txt", "img12.png", "img00001.png", "IMG0004.png"})
        writeTextFile(work.file(std::string("site/") + other), "mine");
    // The manifest is emptied too, because its group walk would name images that the shortened
    // archive lacks, and that is refused.
    fixture.images.resize(2);
    manifest.images.clear();
    writeArchive();
    ASSERT_EQ(cli({"catalogue", "OUT.RES", "-o", "site"}).status, 0);
    // img0002.png to img0004.png are gone. The tool clears names of exactly img, four digits and
    // .png; two digits, five digits or capitals make a file somebody else's.
    EXPECT_EQ(filesIn(work.file("site")),
              (std::vector<std::string>{"IMG0004.png", "img0000.png", "img00001.png", "img0001.png",
                                        "img12.png", "index.html", "notes.txt"}));
}

TEST_F(CatalogueCli, RefusalsWriteNothing) {
    writeTextFile(work.file("plain"), "a file");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string said;
    };
    // Status 2 is for a command line with a part missing, 1 for a command that could not be
    // carried out. The empty text of the last row matches any message, so that row tests just the
    // status and that no folder appears.
    const std::vector<Case> cases = {
        {{"catalogue", "OUT.RES"}, 2, "needs -o DIR"},
        {{"catalogue", "-o", "site"}, 2, "needs one resource"},
        {{"catalogue", "OUT.RES", "-o", "plain"}, 1, "plain is no directory"},
        {{"catalogue", "OUT.RES", "-o", "no/such/folder"}, 1, "No such file or directory"},
        {{"catalogue", "NONE.RES", "-o", "site"}, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const CliRun run = cli(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(work.file("site")));
    }
}

// The page and the GIF share this rule: one frame without an image stops the whole output instead
// of leaving a gap in the animation.
TEST_F(CatalogueCli, GroupNamingAMissingImageIsRefusedWithItsName) {
    manifest.images.push_back(frameEntry("WALK3.BMP", "walk", 3, 0));
    writeArchive();
    const CliRun run = cli({"catalogue", "OUT.RES", "-o", "site"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("the animation group walk names WALK3.BMP, which the resource lacks"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(work.file("site")));

    const CliRun gif = cli({"export", "OUT.RES", "--gif", "walk"});
    EXPECT_EQ(gif.status, 1);
    EXPECT_NE(gif.err.find("names WALK3.BMP"), std::string::npos) << gif.err;
    EXPECT_FALSE(fs::exists(work.file("walk.gif")));
}

TEST_F(CatalogueCli, LinksAtItsFileNamesAreReplacedNotFollowed) {
    fs::create_directory(work.file("site"));
    writeTextFile(scratch.file("outside.png"), "keep");
    writeTextFile(scratch.file("outside.html"), "keep");
    // Writing through this link would overwrite the file in scratch, so its text "keep" tells
    // whether the tool replaced the link or followed it.
    fs::create_symlink(scratch.file("outside.png"), work.file("site/img0001.png"));
    fs::create_symlink(scratch.file("outside.html"), work.file("site/index.html"));
    ASSERT_EQ(cli({"catalogue", "OUT.RES", "-o", "site"}).status, 0);
    EXPECT_EQ(readFileText(scratch.file("outside.png")), "keep");
    EXPECT_EQ(readFileText(scratch.file("outside.html")), "keep");
    // symlink_status looks at the name itself; plain status would follow a link and report the
    // regular file behind it.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(work.file("site/img0001.png"))));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(work.file("site/index.html"))));
}

TEST_F(CatalogueCli, TidyFindsThePageValid) {
    const auto tidy = findProgram("tidy");
    if (!tidy)
        GTEST_SKIP() << "tidy is not installed";
    // Names that need escaping, and a damaged image, are part of the page checked.
    fixture.images.push_back(patternImage("<a&\"'\x01\xfe>", 2, 2));
    fixture.images.push_back(patternImage("BROKEN", 2, 2));
    // 2 x 2 pixels are 4, so a stated count of 5 contradicts the size and makes the image damaged.
    fixture.images.back().pixelCountOverride = 5;
    writeArchive();
    const CliRun written = cli({"catalogue", "OUT.RES", "-o", "site", "--title", "<T & \"t\">"});
    // A damaged image is no failure of the catalogue, but it is said.
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.out, "site/index.html: 7 images, 1 damaged, 1 animation\n");
    EXPECT_EQ(written.err, "pixva-cli: 1 image is damaged and shown without a picture\n");
    // -e makes tidy report without printing a corrected page, and -q drops its summary, so each
    // line on stderr is a finding.
    const CliRun run =
        runProgram(*tidy, {"-e", "-q", work.file("site/index.html")}, scratch.path());
    // This tidy predates loading="lazy"; that warning is the only one allowed.
    std::istringstream lines(run.err);
    std::string line;
    std::size_t lazyWarnings = 0;
    while (std::getline(lines, line)) {
        if (line.find("proprietary attribute \"loading\"") != std::string::npos)
            ++lazyWarnings;
        else
            ADD_FAILURE() << line;
    }
    // Each image with a picture gives one such warning. Of the seven images the damaged one has no
    // picture, which leaves 6.
    EXPECT_EQ(lazyWarnings, fixture.images.size() - 1) << run.err;
    EXPECT_LE(run.status, 1) << run.err; // 1: warnings only, 2: errors
}

/// Headless Chromium with a profile, home and caches of its own in `folder`.
class HeadlessBrowser {
  public:
    // Only a reference to the folder is kept, so the TempDir must outlive this object.
    HeadlessBrowser(std::string program, const TempDir& folder)
        : program_(std::move(program)), folder_(folder) {}

    CliRun run(std::vector<std::string> args, const std::string& scratchDir) const {
        const std::string home = folder_.file("home");
        // The home folder has to be there before the browser starts; a second run finds it again
        // and create_directories accepts that.
        fs::create_directories(home);
        // The order matters to the chain of programs: env takes the NAME=VALUE entries up to the
        // first other word, timeout takes 60 as its seconds, and what follows is the browser with
        // its own options.
        std::vector<std::string> all = {"HOME=" + home,
                                        "XDG_CONFIG_HOME=" + home + "/config",
                                        "XDG_CACHE_HOME=" + home + "/cache",
                                        "/usr/bin/timeout",
                                        "60",
                                        program_,
                                        "--headless",
                                        "--disable-gpu",
                                        "--no-first-run",
                                        "--disable-extensions",
                                        "--disable-background-networking",
                                        "--hide-scrollbars",
                                        "--force-device-scale-factor=1",
                                        "--force-color-profile=srgb",
                                        "--user-data-dir=" + folder_.file("profile")};
        // The super-user's browser refuses its sandbox; the test's own profile is all it reads.
        if (geteuid() == 0)
            all.push_back("--no-sandbox");
        // The caller's options and the page come last, after the common ones.
        all.insert(all.end(), args.begin(), args.end());
        return runProgram("/usr/bin/env", all, scratchDir);
    }

  private:
    std::string program_;
    const TempDir& folder_;
};

// The base constructor has written the archive by the time SetUp runs, so the page can be made
// here. A skip or a failed ASSERT in SetUp keeps the test body from running, which is why the
// bodies use browser and page without checking them.
class CatalogueInBrowser : public CatalogueCli {
  protected:
    void SetUp() override {
        const auto chromium = findProgram("chromium");
        if (!chromium)
            GTEST_SKIP() << "chromium is not installed";
        // The program's path is known only now, hence the optional filled in place.
        browser.emplace(*chromium, browserFolder);
        ASSERT_EQ(cli({"catalogue", "OUT.RES", "-o", "site"}).status, 0);
        // A file URL needs an absolute path, and canonical also resolves links on the way.
        page = "file://" + fs::canonical(work.file("site/index.html")).string();
        // A browser that cannot start here (no user namespace for its sandbox, no shared
        // memory) is no fault of the page.
        const CliRun probe = browser->run({"--dump-dom", "about:blank"}, scratch.path());
        // A working browser prints a document even for an empty page, so both the status and the
        // text are looked at.
        if (probe.status != 0 || probe.out.find("<html") == std::string::npos)
            GTEST_SKIP() << "chromium cannot start here (status " << probe.status
                         << "): " << probe.err.substr(0, 400);
    }

    // Declared before browser, so it is destroyed after the object that refers to it.
    TempDir browserFolder;
    std::optional<HeadlessBrowser> browser;
    std::string page;
};

/// Where the screenshot shows `image` at `zoom` with every pixel in its palette's colour but
/// those of the `transparent` index, which show what lies behind; the top left corner, or
/// nothing when it is nowhere.
std::optional<std::pair<std::size_t, std::size_t>>
findZoomedImage(const FrameImage& shot, const ResourceFixture& fixture, std::size_t image,
                std::size_t zoom, std::optional<std::uint8_t> transparent) {
    const FixtureImage& f = fixture.images[image];
    const auto pixels = fixture.pixelsOf(image);
    const Palette& palette = fixture.palettes[f.paletteNumber];
    // The screenshot is one run of three bytes per pixel, row by row; c picks red, green or blue.
    const auto colourAt = [&](std::size_t x, std::size_t y, std::size_t c) {
        return shot.rgb[3 * (y * shot.width + x) + c];
    };
    const auto matches = [&](std::size_t left, std::size_t top) {
        for (std::size_t y = 0; y < f.height * zoom; ++y)
            for (std::size_t x = 0; x < f.width * zoom; ++x) {
                // Integer division maps a block of zoom x zoom screen pixels to one image pixel:
                // at zoom 16, x = 17 gives column 1.
                const std::uint8_t index = pixels[(y / zoom) * f.width + x / zoom];
                bool same = true;
                // The archive stores six bits per channel and the screenshot eight, so the palette
                // value is widened before the comparison.
                for (std::size_t c = 0; c < 3; ++c)
                    same = same &&
                           colourAt(left + x, top + y, c) == widenSixBit(palette[3 * index + c]);
                // An ordinary pixel must have its colour, and a pixel of the transparent index
                // must not have it. An empty optional is unequal to any index, so without a
                // transparent index the colour is demanded everywhere.
                if (same != (index != transparent))
                    return false;
            }
        return true;
    };
    // The limit is written as a sum because the sizes are unsigned: an image larger than the
    // screenshot simply ends the loop, where a subtraction would wrap. It also keeps colourAt
    // inside the picture.
    for (std::size_t top = 0; top + f.height * zoom <= shot.height; ++top)
        for (std::size_t left = 0; left + f.width * zoom <= shot.width; ++left)
            if (matches(left, top))
                return std::pair{left, top};
    return std::nullopt;
}

TEST_F(CatalogueInBrowser, ScreenshotShowsEveryImageAtItsZoomInExactColours) {
    const std::string shotFile = browserFolder.file("shot.png");
    // The virtual time budget lets the page's own timers and loading run before the picture is
    // taken.
    const CliRun run = browser->run(
        {"--window-size=1200,1400", "--virtual-time-budget=5000", "--screenshot=" + shotFile, page},
        scratch.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const auto shot = decodePng(readFileBytes(shotFile));
    ASSERT_TRUE(shot);
    // The largest image is 8 pixels wide: every image is drawn 16 times its size.
    std::set<std::pair<std::size_t, std::size_t>> places;
    // The manifest makes one index of each frame transparent; the others have none.
    const std::map<std::size_t, std::uint8_t> transparent{{2, 21}, {3, 62}, {4, 119}};
    for (std::size_t image = 0; image < fixture.images.size(); ++image) {
        SCOPED_TRACE(fixture.images[image].name);
        const std::optional<std::uint8_t> clear =
            transparent.contains(image) ? std::optional(transparent.at(image)) : std::nullopt;
        const auto place = findZoomedImage(*shot, fixture, image, 16, clear);
        ASSERT_TRUE(place);
        places.insert(*place);
        // The image must not be found at 17 times its size, which shows that the match at 16 fixes
        // the zoom.
        EXPECT_FALSE(findZoomedImage(*shot, fixture, image, 17, clear));
    }
    // A set drops equal corners, so this holds only if each image was found at a place of its own.
    EXPECT_EQ(places.size(), fixture.images.size());
}

/// The rows of the figures of a page's DOM that are not hidden.
std::set<std::size_t> shownRows(const std::string& dom) {
    std::set<std::size_t> rows;
    // The match covers the whole opening tag, so a hidden attribute can be looked for in it, and
    // the group holds the row number. The raw string needs its own delimiter because the pattern
    // contains a bracket followed by a quote, which would end a plain one.
    const std::regex figure(R"re(<figure class="image[^"]*" id="row(\d+)"[^>]*>)re");
    for (auto it = std::sregex_iterator(dom.begin(), dom.end(), figure);
         it != std::sregex_iterator(); ++it) {
        if ((*it)[0].str().find(" hidden") == std::string::npos)
            rows.insert(std::stoul((*it)[1]));
    }
    return rows;
}

TEST_F(CatalogueInBrowser, SearchFiltersByNameAndOriginalName) {
    struct Case {
        std::string query;
        std::set<std::size_t> shown;
    };
    // The queries differ from the stored names in letter case and still have to match. "original
    // walk1" occurs only in the manifest's name for row 3.
    const std::vector<Case> cases = {
        {"", {0, 1, 2, 3, 4}}, {"baum", {1}},
        {"WALK", {2, 3, 4}},   {"original walk1", {3}}, // the manifest's original name
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        // The query travels in the URL's fragment, so the page filters itself on loading and the
        // test needs no typing.
        const CliRun run = browser->run({"--virtual-time-budget=3000", "--dump-dom",
                                         page + (c.query.empty() ? "" : "#q=" + c.query)},
                                        scratch.path());
        ASSERT_EQ(run.status, 0) << run.err;
        // Without this, a page that failed to load would show no rows and could pass for a right
        // answer to the query "nothing".
        ASSERT_NE(run.out.find("id=\"row0\""), std::string::npos) << run.out.substr(0, 500);
        EXPECT_EQ(shownRows(run.out), c.shown);
        EXPECT_NE(run.out.find("<span id=\"shown\">" + std::to_string(c.shown.size()) + "</span>"),
                  std::string::npos);
    }
}

TEST_F(CatalogueInBrowser, AnimationPlaysItsFramesInOrder) {
    // At 8 frames a second, a second of the page's time steps the three frames about 8 times.
    // A loaded machine may shift the count, or end a dump before the page's clock has run: each
    // dump must show the frame its counter names, and one of them a frame past the first.
    const std::vector<std::string> frames = {"img0002.png", "img0003.png", "img0004.png"};
    // [\s\S] is used because a dot does not match a line break in this regex grammar, and the lazy
    // *? stops at the first picture and the first counter after it.
    const std::regex animation(
        R"re(<figure class="animation"[^>]*>[\s\S]*?<img src="(img\d+\.png)"[\s\S]*?<span class="frame">(\d)</span>)re");
    bool stepped = false;
    // The budgets come in pairs 125 ms apart, the time of one frame. If one of them lands on the
    // first frame, the other should not: 1125 ms are 9 steps, back at frame 1, while 1000 ms are 8
    // steps, at frame 3.
    for (const char* budget : {"--virtual-time-budget=1000", "--virtual-time-budget=1125",
                               "--virtual-time-budget=10000", "--virtual-time-budget=10125",
                               "--virtual-time-budget=30000", "--virtual-time-budget=30125"}) {
        SCOPED_TRACE(budget);
        const CliRun run = browser->run({budget, "--dump-dom", page}, scratch.path());
        ASSERT_EQ(run.status, 0) << run.err;
        std::smatch found;
        ASSERT_TRUE(std::regex_search(run.out, found, animation)) << run.out.substr(0, 3000);
        const std::size_t shown = std::stoul(found[2]);
        // The counter starts at 1, so a 0 must be refused before shown - 1 is used as an index.
        ASSERT_TRUE(shown >= 1 && shown <= frames.size()) << shown;
        EXPECT_EQ(found[1].str(), frames[shown - 1]);
        stepped = shown != 1;
        if (stepped)
            break;
    }
    EXPECT_TRUE(stepped) << "the animation never stepped";
}

/// What Pillow reads from an animated GIF: per frame its duration and RGBA pixels as hex.
constexpr const char* kGifScript = R"(
import sys
from PIL import Image
image = Image.open(sys.argv[1])
print(image.n_frames, image.size[0], image.size[1], image.info.get("loop"))
for frame in range(image.n_frames):
    image.seek(frame)
    rgba = image.convert("RGBA")
    print(image.info.get("duration"), rgba.tobytes().hex())
)";

// Durations are in milliseconds, as Pillow gives them. loop is kept as text because Python prints
// None when the file has no loop entry, and that could not be read as a number.
struct PillowGif {
    std::size_t width = 0, height = 0;
    std::string loop;
    std::vector<unsigned> durations;
    std::vector<std::vector<std::uint8_t>> rgba;
};

std::optional<PillowGif> pillowGif(const std::string& python, const std::string& path,
                                   const std::string& scratchDir) {
    // With -c the path after the script becomes sys.argv[1].
    const CliRun run = runProgram(python, {"-c", kGifScript, path}, scratchDir);
    // A file that Pillow cannot open ends the script with an exception and so with a status other
    // than 0.
    if (run.status != 0)
        return std::nullopt;
    std::istringstream in(run.out);
    PillowGif gif;
    std::size_t frames = 0;
    in >> frames >> gif.width >> gif.height >> gif.loop;
    for (std::size_t i = 0; i < frames; ++i) {
        unsigned duration = 0;
        std::string hex;
        in >> duration >> hex;
        gif.durations.push_back(duration);
        std::vector<std::uint8_t> bytes;
        // Two hex digits make one byte; the condition at + 1 leaves out a single digit at the end.
        for (std::size_t at = 0; at + 1 < hex.size(); at += 2)
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(at, 2), nullptr, 16)));
        gif.rgba.push_back(std::move(bytes));
    }
    // A read that failed anywhere leaves the stream in a failed state, so output cut short gives
    // nothing instead of a GIF with empty frames.
    return in ? std::optional(gif) : std::nullopt;
}

TEST_F(CatalogueCli, GifReadByPillowHoldsTheFramesDurationsAndTransparency) {
    const auto python = pillowPython();
    if (!python)
        GTEST_SKIP() << "no Python with Pillow";
    struct Case {
        std::vector<std::string> fps; // the option, none for the default
        std::vector<unsigned> durations;
    };
    // GIF delays are whole hundredths of a second. At 8 frames a second the frames end at 12.5, 25
    // and 37.5, rounded to 13, 25 and 38; the differences 13, 12 and 13 are the 130, 120 and 130
    // ms expected.
    const std::vector<Case> cases = {
        {{}, {130, 120, 130}}, // 8 a second: 12.5 hundredths, rounded so they add up
        {{"--fps", "5"}, {200, 200, 200}},
        {{"--fps", "50"}, {20, 20, 20}},
    };
    // Rows of the archive in playing order; the transparent indices below follow the same order
    // and match the manifest.
    const std::vector<std::size_t> frameRows = {2, 3, 4};
    const std::vector<std::uint8_t> transparent = {21, 62, 119};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.durations[0]);
        // --force is needed because the second and third case write over the walk.gif of the case
        // before.
        std::vector<std::string> args = {"export", "OUT.RES", "--gif",  "walk",
                                         "-o",     "out",     "--force"};
        args.insert(args.end(), c.fps.begin(), c.fps.end());
        fs::create_directories(work.file("out"));
        const CliRun run = cli(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "out/walk.gif: 3 frames at " +
                               (c.fps.empty() ? std::string("8") : c.fps[1]) + " per second\n");
        const auto gif = pillowGif(*python, work.file("out/walk.gif"), scratch.path());
        ASSERT_TRUE(gif);
        EXPECT_EQ(gif->width, 8u);
        EXPECT_EQ(gif->height, 8u);
        EXPECT_EQ(gif->loop, "0"); // for ever
        EXPECT_EQ(gif->durations, c.durations);
        ASSERT_EQ(gif->rgba.size(), frameRows.size());
        for (std::size_t k = 0; k < frameRows.size(); ++k) {
            SCOPED_TRACE(k);
            const std::size_t row = frameRows[k];
            const auto pixels = fixture.pixelsOf(row);
            const Palette& palette = fixture.palettes[fixture.images[row].paletteNumber];
            // Four bytes for each pixel; checked first because the loop below takes pointers into
            // this data.
            ASSERT_EQ(gif->rgba[k].size(), 4 * pixels.size());
            std::size_t clear = 0;
            for (std::size_t i = 0; i < pixels.size(); ++i) {
                const std::uint8_t* got = &gif->rgba[k][4 * i];
                if (pixels[i] == transparent[k]) {
                    EXPECT_EQ(got[3], 0) << i; // nothing of the frame before shows through
                    ++clear;
                    continue;
                }
                ASSERT_EQ(got[3], 255) << i;
                for (std::size_t ch = 0; ch < 3; ++ch)
                    ASSERT_EQ(got[ch], widenSixBit(palette[3 * pixels[i] + ch])) << i;
            }
            // Each frame has exactly one pixel of its transparent index, so the branch above must
            // have been taken once.
            EXPECT_EQ(clear, 1u);
        }
    }
}

TEST_F(CatalogueCli, GifFramesOfDifferentSizesMeetAtTheirHotspots) {
    const auto python = pillowPython();
    if (!python)
        GTEST_SKIP() << "no Python with Pillow";
    // BAUM, 5 x 4, stands on its hotspot (1, 4); HAUS, 3 x 2, hangs from (0, 0). Met at one
    // point they need a canvas of 5 x 6, HAUS at (1, 4).
    fixture.images[1].centerX = 1;
    // Measured from the shared hotspot BAUM covers x from -1 to 4 and y from -4 to 0, and HAUS x
    // from 0 to 3 and y from 0 to 2. Together that is 5 x 6, with the hotspot at (1, 4) of the
    // canvas.
    fixture.images[1].centerY = 4;
    fixture.images[0].centerX = 0;
    fixture.images[0].centerY = 0;
    // Index 0 is the transparent one here, but the loop below expects opaque pixels throughout, so
    // neither pattern may contain a 0.
    manifest.images.push_back(frameEntry("BAUM.BMP", "hop", 0, 0));
    manifest.images.push_back(frameEntry("HAUS.BMP", "hop", 1, 0));
    writeArchive();
    const CliRun run = cli({"export", "OUT.RES", "--gif", "hop"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto gif = pillowGif(*python, work.file("hop.gif"), scratch.path());
    ASSERT_TRUE(gif);
    ASSERT_EQ(gif->width, 5u);
    ASSERT_EQ(gif->height, 6u);
    ASSERT_EQ(gif->rgba.size(), 2u);
    // Frame 0 is BAUM from row 1 of the archive at the canvas corner; frame 1 is HAUS from row 0,
    // moved to (1, 4).
    const struct { std::size_t row, left, top; } frames[] = {{1, 0, 0}, {0, 1, 4}};
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const FixtureImage& image = fixture.images[frames[k].row];
        const auto pixels = fixture.pixelsOf(frames[k].row);
        const Palette& palette = fixture.palettes[image.paletteNumber];
        for (std::size_t y = 0; y < image.height; ++y)
            for (std::size_t x = 0; x < image.width; ++x) {
                const std::uint8_t index = pixels[y * image.width + x];
                // The step from row to row is the canvas width, not the image's: pixel (2, 1) of
                // HAUS is canvas pixel (4 + 1) * 5 + 1 + 2 = 28, at byte 112.
                const std::uint8_t* got =
                    &gif->rgba[k][4 * ((frames[k].top + y) * gif->width + frames[k].left + x)];
                ASSERT_EQ(got[3], 255) << x << "," << y;
                for (std::size_t ch = 0; ch < 3; ++ch)
                    ASSERT_EQ(got[ch], widenSixBit(palette[3 * index + ch])) << x << "," << y;
            }
    }
}

TEST_F(CatalogueCli, GifExportRefusals) {
    fixture.images.push_back(patternImage("BROKEN", 8, 8));
    // 8 x 8 pixels are 64, so a count of 3 makes the image damaged.
    fixture.images.back().pixelCountOverride = 3;
    // The damaged frame has a group of its own, so walk stays intact and its rows below fail
    // because of their options alone.
    manifest.images.push_back(frameEntry("BROKEN.BMP", "broken", 0, 0));
    writeArchive();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string said;
    };
    // Frame rates are tested just outside both ends of the range, and "8x" shows that a number
    // with something after it is not accepted. A group name with a path in it is refused because
    // the output file is named after the group.
    const std::vector<Case> cases = {
        {{"--apng", "walk"}, 1, "--apng is not available"},
        {{"--gif", "run"}, 1, "no animation group run in pixva.json"},
        {{"--gif", "broken"}, 1, "the frame BROKEN of broken is damaged"},
        {{"--gif", "walk", "--fps", "0"}, 2, "from 1 to 50"},
        {{"--gif", "walk", "--fps", "51"}, 2, "from 1 to 50"},
        {{"--gif", "walk", "--fps", "8x"}, 2, "from 1 to 50"},
        {{"--gif", "walk", "HAUS"}, 2, "no NAME"},
        {{"--gif", "walk", "--png"}, 2, "no NAME, no --png"},
        {{"--gif", "../walk"}, 2, "cannot be a file name"},
        {{"--fps", "8"}, 2, "--fps needs --gif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        std::vector<std::string> args = {"export", "OUT.RES"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun run = cli(args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
    // After all these refusals the folder holds just the two input files, so none of them left a
    // GIF or a part of one.
    EXPECT_EQ(filesIn(work.path()), (std::vector<std::string>{"OUT.RES", kManifestName}));
}

TEST_F(CatalogueCli, GifOverAnExistingFileOnlyWithForce) {
    writeTextFile(work.file("walk.gif"), "another picture");
    const CliRun kept = cli({"export", "OUT.RES", "--gif", "walk"});
    EXPECT_EQ(kept.status, 1);
    EXPECT_NE(kept.err.find("walk.gif not exported: a file of its name exists and differs"),
              std::string::npos)
        << kept.err;
    EXPECT_EQ(readFileText(work.file("walk.gif")), "another picture");
    ASSERT_EQ(cli({"export", "OUT.RES", "--gif", "walk", "--force"}).status, 0);
    const auto written = readFileBytes(work.file("walk.gif"));
    // The six bytes that open a GIF of this version.
    EXPECT_EQ(std::string(written.begin(), written.begin() + 6), "GIF89a");
    // The same animation again is done already; another frame rate differs.
    EXPECT_EQ(cli({"export", "OUT.RES", "--gif", "walk"}).status, 0);
    // Another rate changes the delays stored in the file, so the bytes differ although the
    // pictures are the same, and without --force the old file stays.
    EXPECT_EQ(cli({"export", "OUT.RES", "--gif", "walk", "--fps", "4"}).status, 1);
    EXPECT_EQ(readFileBytes(work.file("walk.gif")), written);
    // A link at the name leads nowhere out of the folder.
    writeTextFile(scratch.file("elsewhere.gif"), "keep");
    // The name has to be free first, since create_symlink fails on an existing file.
    fs::remove(work.file("walk.gif"));
    fs::create_symlink(scratch.file("elsewhere.gif"), work.file("walk.gif"));
    ASSERT_EQ(cli({"export", "OUT.RES", "--gif", "walk", "--force"}).status, 0);
    EXPECT_EQ(readFileText(scratch.file("elsewhere.gif")), "keep");
    // --force replaced the link itself with a real file, and the text behind the link is
    // unchanged.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(work.file("walk.gif"))));
}

} // namespace
} // namespace pixva::test
