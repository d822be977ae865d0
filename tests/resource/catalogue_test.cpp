// SPDX-License-Identifier: GPL-3.0-or-later
// The web catalogue as the engine writes it: the page states what the archive holds, each PNG
// is the image, and no byte of a name can become markup.

#include "platform/vga_colours.hpp"
#include "platform/video/frame_png.hpp"
#include "resource/animated_gif.hpp"
#include "resource/catalogue.hpp"
#include "tests/support/image_tools.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

namespace pixva::test {
namespace {

constexpr const char* kResource = "cat.res";

ManifestImage frameEntry(std::string bitmap, std::string name, std::string group, int frame,
                         std::uint8_t transparent) {
    ManifestImage image;
    image.bitmap = std::move(bitmap);
    // Must stand before the move of name in the next line, which leaves the parameter without a
    // dependable value.
    image.source = name + ".png";
    image.name = std::move(name);
    image.group = std::move(group);
    image.frame = frame;
    image.transparent = transparent;
    return image;
}

class Catalogue : public ::testing::Test {
  protected:
    Catalogue() {
        // The largest side is 8, which fixes the zoom for the whole page. WALK1 is row 2 but frame
        // 1, and WALK0 is row 3 but frame 0, so row order and frame order disagree. HAUS gets no
        // manifest entry and stands for an image without an original name or transparent index.
        fixture.images = {patternImage("HAUS", 3, 2), patternImage("BAUM", 5, 4, 7),
                          patternImage("WALK1", 8, 6, 30), patternImage("WALK0", 8, 8, 20)};
        fixture.images[1].paletteNumber = 6;
        fixture.images[2].paletteNumber = 2;
        fixture.fillDistinctPalettes();
        // Frames listed out of order: the group plays them by their frame numbers.
        manifest.images = {frameEntry("WALK1.BMP", "walk-1", "walk", 1, 33),
                           frameEntry("WALK0.BMP", "walk-0", "walk", 0, 21),
                           frameEntry("BAUM.BMP", "tree", "", -1, 9)};
    }

    // Stores the fixture, loads it into the engine and collects what the catalogue hands on. A
    // null manifest is allowed. The title holds '&', '<' and '>' so that its escaping can be
    // checked as well.
    CatalogueReport write(const Manifest* withManifest) {
        fixture.write(kResource);
        engine.take(fixture, kResource);
        // A test may write more than once; leftovers of an earlier run would hide a file that is
        // now missing.
        files.clear();
        order.clear();
        CatalogueRequest request{"Sprites & <more>", withManifest};
        return writeCatalogue(engine.archive, request,
                              [this](const std::string& name, std::span<const std::uint8_t> bytes) {
                                  order.push_back(name);
                                  // The span is copied, so the tests do not depend on how long the
                                  // catalogue keeps its buffer. Returning true asks for the next
                                  // file.
                                  files[name].assign(bytes.begin(), bytes.end());
                                  return true;
                              });
    }
    std::string page() const {
        // at() throws when no page was handed on, so the test fails there instead of searching an
        // empty text.
        const auto& bytes = files.at(kCatalogueIndex);
        return {bytes.begin(), bytes.end()};
    }
    /// The text of the figure of `row`; empty when the page has none.
    std::string figureOf(std::size_t row) const {
        const std::string text = page();
        // The closing quote belongs to the search text: without it, row 1 would also match
        // "row10".
        const std::string id = "id=\"row" + std::to_string(row) + "\"";
        const std::size_t at = text.find(id);
        if (at == std::string::npos)
            return {};
        // The id is found first and the start of its figure is then searched backwards, so the
        // attributes before the id are part of the result.
        const std::size_t begin = text.rfind("<figure", at);
        return text.substr(begin, text.find("</figure>", at) - begin);
    }

    TempWorkDir work;
    ResourceFixture fixture;
    Manifest manifest;
    FixtureEngine engine;
    std::map<std::string, std::vector<std::uint8_t>> files;
    std::vector<std::string> order;
};

// Compares the figures with the fixture, row by row. WALK0 is 8 x 8, so its hotspot is 4, 4 and
// its mark lies at 4 * 16 + 8 = 72 px. WALK1 with 8 x 6 pixels appears in the group as 128:96.
TEST_F(Catalogue, PageStatesEveryImageAsTheArchiveHoldsIt) {
    const CatalogueReport report = write(&manifest);
    ASSERT_EQ(report.fault, CatalogueFault::None);
    EXPECT_EQ(report.images, 4u);
    EXPECT_EQ(report.damaged, 0u);
    EXPECT_EQ(report.zoom, 16u); // the largest side is 8, a cell 128
    // The PNGs first, the page last: a page never points at files not yet handed on.
    EXPECT_EQ(order, (std::vector<std::string>{"img0000.png", "img0001.png", "img0002.png",
                                               "img0003.png", "index.html"}));
    // Original names by row. Row 0 is absent, so its figure must not have the "original" element
    // at all.
    const std::map<std::size_t, std::string> original{{1, "tree"}, {2, "walk-1"}, {3, "walk-0"}};
    for (std::size_t row = 0; row < fixture.images.size(); ++row) {
        SCOPED_TRACE(row);
        const FixtureImage& image = fixture.images[row];
        const std::string figure = figureOf(row);
        ASSERT_FALSE(figure.empty());
        const auto has = [&](const std::string& text) {
            EXPECT_NE(figure.find(text), std::string::npos) << text << "\n" << figure;
        };
        has("<b class=\"name\">" + image.name + "</b>");
        has(std::to_string(image.width) + " &times; " + std::to_string(image.height));
        // The halves are whole numbers: HAUS with 3 x 2 pixels has its hotspot at 1, 1.
        has("hotspot " + std::to_string(image.width / 2) + ", " + std::to_string(image.height / 2));
        // The '<' after the number ends the match, so a longer number with the same first digits
        // does not pass.
        has("palette " + std::to_string(image.paletteNumber) + "<");
        has("data-pal=\"" + std::to_string(image.paletteNumber) + "\"");
        has("offset " + std::to_string(fixture.offsetOf(row)) + "<");
        // The page gives the zoomed size while the PNG keeps the stored one: BAUM with 5 x 4
        // pixels is shown as 80 x 64.
        has("src=\"" + catalogueImageFile(row) + "\" width=\"" + std::to_string(16 * image.width) +
            "\" height=\"" + std::to_string(16 * image.height) + "\" loading=\"lazy\"");
        if (original.contains(row))
            has("<span class=\"original\">" + original.at(row) + "</span>");
        else
            EXPECT_EQ(figure.find("class=\"original\""), std::string::npos);
    }
    // The hotspot of WALK0 (4, 4) is drawn through the middle of its pixel at zoom 16.
    EXPECT_NE(figureOf(3).find("--hx:72px;--hy:72px"), std::string::npos) << figureOf(3);
    // The group plays in frame order, at its zoomed sizes.
    EXPECT_NE(page().find("data-frames=\"img0003.png:128:128 img0002.png:128:96\""),
              std::string::npos);
    EXPECT_NE(page().find("<title>Sprites &amp; &lt;more&gt;</title>"), std::string::npos);
}

TEST_F(Catalogue, PngsAreTheImagesWithTheirPaletteAndTransparentIndex) {
    ASSERT_EQ(write(&manifest).fault, CatalogueFault::None);
    const std::map<std::size_t, int> transparent{{1, 9}, {2, 33}, {3, 21}};
    for (std::size_t row = 0; row < fixture.images.size(); ++row) {
        SCOPED_TRACE(row);
        const auto& png = files.at(catalogueImageFile(row));
        const auto plte = pngChunk(png, "PLTE");
        ASSERT_EQ(plte.size(), 768u);
        const Palette& palette = fixture.palettes[fixture.images[row].paletteNumber];
        // The archive stores six-bit colour values; PLTE must hold them widened to eight bits.
        for (std::size_t i = 0; i < 768; ++i)
            ASSERT_EQ(plte[i], widenSixBit(palette[i])) << i;
        const auto rgb = decodePng(png);
        ASSERT_TRUE(rgb);
        ASSERT_EQ(rgb->width, fixture.images[row].width);
        ASSERT_EQ(rgb->height, fixture.images[row].height);
        const auto pixels = fixture.pixelsOf(row);
        // Checks the pixels through the palette: the decoded colour has to be the PLTE entry that
        // the stored index selects.
        for (std::size_t i = 0; i < pixels.size(); ++i)
            for (std::size_t c = 0; c < 3; ++c)
                ASSERT_EQ(rgb->rgb[3 * i + c], plte[3 * pixels[i] + c]) << i;
        const auto trns = pngChunk(png, "tRNS");
        if (!transparent.contains(row)) {
            EXPECT_TRUE(trns.empty()); // no manifest entry: nothing is transparent
            continue;
        }
        const auto index = static_cast<std::size_t>(transparent.at(row));
        // tRNS ends at the transparent index, as PNG treats palette entries beyond it as opaque.
        // For index 9 that makes ten bytes: nine of 255, then a 0.
        ASSERT_EQ(trns.size(), index + 1);
        EXPECT_EQ(trns[index], 0);
        EXPECT_EQ(std::count(trns.begin(), trns.end(), 255), static_cast<std::ptrdiff_t>(index));
    }
}

TEST_F(Catalogue, SwatchesShowEveryPaletteEntryInSixAndEightBits) {
    // Entry 200 of palette 4 gets the largest six-bit red, 63. It must widen to the full 255,
    // which the check for "ff" below relies on.
    fixture.palettes[4][3 * 200] = 63;
    ASSERT_EQ(write(nullptr).fault, CatalogueFault::None);
    const std::string text = page();
    // Group 1 is the hex colour, group 2 the index, groups 3 to 5 the six-bit values and 6 to 8
    // the eight-bit ones.
    const std::regex swatch(R"re(<td style="background:#([0-9a-f]{6})" title="(\d+): 6-bit )re"
                            R"re((\d+) (\d+) (\d+), 8-bit (\d+) (\d+) (\d+)"></td>)re");
    // The matches hold iterators into text, so text has to be a named string that outlives them.
    std::vector<std::smatch> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), swatch);
         it != std::sregex_iterator(); ++it)
        found.push_back(*it);
    // Stops the test before found is indexed by slot * 256 + i below. All palettes are expected,
    // also those no image uses.
    ASSERT_EQ(found.size(), kPaletteCount * 256);
    for (std::size_t slot = 0; slot < kPaletteCount; ++slot) {
        for (std::size_t i = 0; i < 256; ++i) {
            const std::smatch& m = found[slot * 256 + i];
            ASSERT_EQ(std::stoul(m[2]), i);
            // Six hex digits and the terminating zero need seven bytes.
            char hex[8];
            std::string values;
            const Palette& p = fixture.palettes[slot];
            std::snprintf(hex, sizeof hex, "%02x%02x%02x", widenSixBit(p[3 * i]),
                          widenSixBit(p[3 * i + 1]), widenSixBit(p[3 * i + 2]));
            ASSERT_EQ(m[1].str(), hex) << slot << " " << i;
            for (std::size_t c = 0; c < 3; ++c) {
                ASSERT_EQ(std::stoul(m[3 + c]), p[3 * i + c]);
                ASSERT_EQ(std::stoul(m[6 + c]), widenSixBit(p[3 * i + c]));
            }
        }
    }
    EXPECT_EQ(found[4 * 256 + 200][1].str().substr(0, 2), "ff");
    // Each palette row is one click target, marked by its slot.
    for (std::size_t slot = 0; slot < kPaletteCount; ++slot)
        EXPECT_NE(text.find("<tr data-slot=\"" + std::to_string(slot) + "\" tabindex=\"0\">"),
                  std::string::npos);
}

/// Every tag of the page, by name.
std::multiset<std::string> tagNames(const std::string& page) {
    std::multiset<std::string> names;
    // Script code may hold a '<' that is no tag, so the search ends where the script begins.
    // Without a script, find() gives npos and the whole page is searched.
    const std::string script = page.substr(0, page.find("<script>"));
    // A '!' counts as a first letter, so "<!DOCTYPE" is found by name and a comment "<!--" comes
    // out as "!", which is not among the page's own tags.
    const std::regex tag(R"(<(/?[A-Za-z!][A-Za-z0-9]*))");
    for (auto it = std::sregex_iterator(script.begin(), script.end(), tag);
         it != std::sregex_iterator(); ++it)
        names.insert((*it)[1]);
    return names;
}

TEST_F(Catalogue, NoByteOfANameBecomesMarkup) {
    struct Case {
        std::string stored; // CP437
        std::string shown;  // as the page must hold it
    };
    const std::vector<Case> cases = {
        {"<b>&\"'", "&lt;b&gt;&amp;&quot;&#39;"},       {"</script", "&lt;/script"},
        {"a\x01\x1b[2J\x7f", "a\u263A\u2190[2J\u2302"}, // control bytes as their glyphs
        {"\x80\xe1\xff<", "\u00C7\u00DF\u00A0&lt;"},    {"<!--", "&lt;!--"},
    };
    // The images are replaced so that row n belongs to cases[n].
    fixture.images.clear();
    for (const Case& c : cases)
        fixture.images.push_back(patternImage(c.stored, 2, 2));
    Manifest names;
    // Original names come from JSON text: bytes that are no UTF-8 and control characters go.
    names.images = {
        frameEntry(cases[0].stored + ".BMP", "<img src=x onerror=alert(1)>", "g\"<", 0, 0),
        frameEntry(cases[1].stored + ".BMP", "\xff\xc0\x80\x07\xed\xa0\x80ok", "", -1, 0)};
    const CatalogueReport report = write(&names);
    ASSERT_EQ(report.fault, CatalogueFault::None);
    const std::string text = page();
    for (std::size_t row = 0; row < cases.size(); ++row)
        EXPECT_NE(figureOf(row).find("<b class=\"name\">" + cases[row].shown + "</b>"),
                  std::string::npos)
            << figureOf(row);
    EXPECT_NE(figureOf(0).find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
    // The name starts with seven bytes that cannot stay: three that are no UTF-8, the control byte
    // 7 and an encoded surrogate of three bytes. They become seven replacement characters, and
    // "ok" survives.
    EXPECT_NE(figureOf(1).find("\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDok"), std::string::npos)
        << figureOf(1);
    EXPECT_NE(text.find("<b>g&quot;&lt;</b>"), std::string::npos);

    // The page's tags are the page's own: as many figures as images, nothing a name made.
    const std::multiset<std::string> tags = tagNames(text);
    // The list has no script tag, because tagNames() stops in front of it.
    const std::set<std::string> own = {
        "!DOCTYPE", "html",       "/html",       "head",  "/head",  "meta",    "title",  "/title",
        "style",    "/style",     "body",        "/body", "header", "/header", "h1",     "/h1",
        "h2",       "/h2",        "p",           "/p",    "span",   "/span",   "input",  "main",
        "/main",    "section",    "/section",    "table", "/table", "tbody",   "/tbody", "tr",
        "/tr",      "th",         "/th",         "td",    "/td",    "div",     "/div",   "figure",
        "/figure",  "figcaption", "/figcaption", "img",   "b",      "/b",      "label",  "/label",
        "button",   "/button"};
    for (const std::string& name : tags)
        EXPECT_TRUE(own.contains(name)) << name;
    // The group of image 0 has a single frame and still gets a figure and an img of its own, hence
    // one more than there are images.
    EXPECT_EQ(tags.count("figure"), cases.size() + 1); // and the group's
    EXPECT_EQ(tags.count("img"), cases.size() + 1);
    // Every "<" before the script begins one of those tags.
    const auto script = text.begin() + static_cast<std::ptrdiff_t>(text.find("<script>"));
    // The tag pattern skips a '<' without a letter or '!' behind it. Comparing the plain count
    // with the tags found catches such a stray one.
    EXPECT_EQ(std::count(text.begin(), script, '<'), static_cast<std::ptrdiff_t>(tags.size()));
    // The cast matters where char is signed: the bytes of UTF-8 characters would be negative there
    // and fail the comparison.
    for (const char byte : text)
        ASSERT_TRUE(static_cast<unsigned char>(byte) >= 0x20 || byte == '\n') << int(byte);
}

// A damaged image is no fault of the catalogue: the run ends with None, counts the image and
// explains it in its figure.
TEST_F(Catalogue, DamagedImagesAreShownAsDamagedWithoutAPicture) {
    struct Case {
        const char* what;
        std::function<void(FixtureImage&)> damage;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {"pixel count", [](FixtureImage& i) { i.pixelCountOverride = 999; },
         "damaged: pixel count is not width x height"},
        {"palette", [](FixtureImage& i) { i.paletteNumber = 12; }, "damaged: no such palette"},
        {"padding", [](FixtureImage& i) { i.rowPadding = 9; }, "damaged: row padding too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh images for each case, so the damage of one does not carry over. Only the middle
        // one is damaged; the images around it must keep their files and their row numbers.
        fixture.images = {patternImage("GOOD", 3, 3), patternImage("BAD", 4, 4),
                          patternImage("LAST", 2, 2)};
        c.damage(fixture.images[1]);
        const CatalogueReport report = write(nullptr);
        ASSERT_EQ(report.fault, CatalogueFault::None);
        EXPECT_EQ(report.damaged, 1u);
        EXPECT_FALSE(files.contains(catalogueImageFile(1)));
        EXPECT_TRUE(files.contains(catalogueImageFile(0)));
        EXPECT_TRUE(files.contains(catalogueImageFile(2)));
        const std::string figure = figureOf(1);
        EXPECT_NE(figure.find("class=\"image damaged\""), std::string::npos) << figure;
        EXPECT_NE(figure.find(c.shown), std::string::npos) << figure;
        EXPECT_EQ(figure.find("<img"), std::string::npos);
        EXPECT_EQ(figure.find("data-pal"), std::string::npos); // a stored number, not a palette
    }

    // A row whose block lies past the end of the file.
    fixture.images = {patternImage("GOOD", 3, 3), patternImage("CUT", 4, 4)};
    fixture.write(kResource);
    auto bytes = readFileBytes(kResource);
    // Keeps the header of CUT and 5 of its 16 pixels, so the row can still be read but its pixels
    // run out.
    bytes.resize(fixture.offsetOf(1) + ImageHeader::kSize + 5);
    writeFileBytes(kResource, bytes);
    // The shortened file is loaded directly, since write() would store the complete fixture over
    // it again.
    engine.load(kResource);
    files.clear();
    const CatalogueReport report =
        writeCatalogue(engine.archive, {"t", nullptr},
                       [this](const std::string& name, std::span<const std::uint8_t> b) {
                           files[name].assign(b.begin(), b.end());
                           return true;
                       });
    EXPECT_EQ(report.damaged, 1u);
    EXPECT_NE(figureOf(1).find("damaged: pixels past the end of the file"), std::string::npos);
}

TEST_F(Catalogue, GroupNamingAMissingImageIsRefusedWithItsName) {
    // WALK2.BMP is listed as a frame of "walk" but is not among the fixture's images.
    manifest.images.push_back(frameEntry("WALK2.BMP", "walk-2", "walk", 2, 0));
    const CatalogueReport report = write(&manifest);
    EXPECT_EQ(report.fault, CatalogueFault::MissingFrame);
    EXPECT_EQ(report.groupCheck.missingGroup, "walk");
    EXPECT_EQ(report.groupCheck.missingBitmap, "WALK2.BMP");
    // The groups are checked before the first file is handed on, so a refusal leaves no half
    // catalogue behind.
    EXPECT_TRUE(files.empty());
    // A bitmap of no group that the archive lacks is no fault: the folder may hold more.
    manifest.images.back().group.clear();
    EXPECT_EQ(write(&manifest).fault, CatalogueFault::None);
}

TEST_F(Catalogue, ASinkThatFailsStopsTheCatalogue) {
    fixture.write(kResource);
    engine.take(fixture, kResource);
    std::size_t handed = 0;
    // The sink accepts the first file (1 < 2) and refuses the second (2 < 2). The count must stay
    // at 2: after a refusal nothing more is offered, not even the page.
    const CatalogueReport report = writeCatalogue(
        engine.archive, {"t", nullptr}, [&](const std::string&, auto) { return ++handed < 2; });
    EXPECT_EQ(report.fault, CatalogueFault::Write);
    EXPECT_EQ(handed, 2u);
}

TEST(CatalogueZoom, LargestSideFitsACell) {
    // The zoom is the cell of 128 divided by the side, rounded down: 3 gives 42 (126 pixels) and
    // 50 gives 2 (100 pixels). It does not go below 1, which covers side 0 as well as 320.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> cases = {
        {0, 1}, {1, 128}, {3, 42}, {8, 16}, {50, 2}, {65, 1}, {128, 1}, {320, 1}};
    for (const auto& [side, zoom] : cases) {
        EXPECT_EQ(catalogueZoom(side), zoom) << side;
        // A side larger than the cell is not reduced, so its own length is the bound there.
        EXPECT_LE(side * catalogueZoom(side), std::max(side, kCatalogueCell)) << side;
    }
}

TEST(GifFrameDelay, DelaysAddUpToTheFrameRate) {
    // GIF delays are whole hundredths of a second, and most of these rates do not divide 100. At 8
    // frames a second the exact delay is 12.5, so the bounds below admit 12 and 13, and the sum of
    // 100 needs four of each.
    for (const unsigned fps : {1u, 3u, 7u, 8u, 24u, 30u, 50u}) {
        SCOPED_TRACE(fps);
        unsigned total = 0;
        for (std::size_t frame = 0; frame < fps; ++frame) {
            const unsigned delay = gifFrameDelay(frame, fps);
            EXPECT_LE(delay * fps, 100 + fps);
            EXPECT_GE(delay * fps + fps, 100u);
            EXPECT_GT(delay, 1u); // browsers slow a delay of 0 or 1 down
            total += delay;
        }
        EXPECT_EQ(total, 100u);
    }
}

TEST(AnimatedGif, RefusesWhatCannotBeAGif) {
    AnimationFrame frame;
    frame.width = 2;
    frame.height = 2;
    frame.indices = {1, 2, 3, 4};
    const std::vector<AnimationFrame> one{frame};
    // The sound frame has to pass first; otherwise the empty results below would prove nothing.
    EXPECT_FALSE(encodeAnimatedGif(one, 8).empty());
    EXPECT_TRUE(encodeAnimatedGif({}, 8).empty());
    EXPECT_TRUE(encodeAnimatedGif(one, 0).empty());
    EXPECT_TRUE(encodeAnimatedGif(one, kMaxAnimationFps + 1).empty());
    AnimationFrame short_ = frame;
    // Three indices for 2 x 2 pixels. The frame comes second, so checking the first one alone is
    // not enough.
    short_.indices.pop_back();
    EXPECT_TRUE(encodeAnimatedGif(std::vector{frame, short_}, 8).empty());
    AnimationFrame empty = frame;
    empty.width = 0;
    // With no indices the length agrees with 0 x 2 pixels, so the width of zero is the only reason
    // left to refuse the frame.
    empty.indices.clear();
    EXPECT_TRUE(encodeAnimatedGif(std::vector{empty}, 8).empty());
}

} // namespace
} // namespace pixva::test
