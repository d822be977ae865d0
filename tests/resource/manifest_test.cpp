// SPDX-License-Identifier: GPL-3.0-or-later
// The import folder's manifest: written and read back alike, and every bad one refused with
// the line of what is wrong.

#include "resource/manifest.hpp"

#include <gtest/gtest.h>

namespace pixva::test {
namespace {

// Builds a manifest, sends it through manifestText and parseManifest and compares the fields; the
// later tests feed hand-written JSON to parseManifest and look at the message and its line. The
// three entries differ in shape: a whole picture with a hotspot, a frame cut from a sheet as slice
// 3, and one without a group whose quotes need escaping. A frame or slice of -1 means there is
// none. Source and slice together identify an entry, which both put and findSource rely on.
Manifest sample() {
    Manifest m;
    m.put({"CAPRIGH0.BMP", "../art/captain-right-0.png", "captain-right-0", "CAPRIGH0", 0,
           Hotspot{3, 4}, "captain-right", 0, -1});
    m.put({"WALK3.BMP", "walk.png", "walk-3", "WALK0", 0, std::nullopt, "walk", 3, 3});
    m.put(
        {"TREE.BMP", "tree \"big\".png", "tree \"big\"", "shared", 255, std::nullopt, {}, -1, -1});
    return m;
}

TEST(Manifest, ReadsBackWhatItWrites) {
    const Manifest written = sample();
    const ManifestRead read = parseManifest(manifestText(written), "pixva.json");
    // Has to be ASSERT, as the lines below dereference the optional.
    ASSERT_TRUE(read.manifest) << read.error;
    ASSERT_EQ(read.manifest->images.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        // The line is left out of this comparison, since it comes from the text that was read and
        // is checked on its own below.
        const ManifestImage &a = written.images[k], &b = read.manifest->images[k];
        EXPECT_EQ(a.bitmap, b.bitmap);
        EXPECT_EQ(a.source, b.source);
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.paletteGroup, b.paletteGroup);
        EXPECT_EQ(a.transparent, b.transparent);
        EXPECT_EQ(a.hotspot, b.hotspot);
        EXPECT_EQ(a.group, b.group);
        EXPECT_EQ(a.frame, b.frame);
        EXPECT_EQ(a.slice, b.slice);
    }
    // Each entry knows its line, for messages about it.
    EXPECT_EQ(read.manifest->images[0].line, 4);
    EXPECT_LT(read.manifest->images[0].line, read.manifest->images[1].line);
    // A bitmap is found whatever the letter case of its name. The source next to it is not found,
    // because the entry is called tree "big".png.
    EXPECT_EQ(read.manifest->findBitmap("tree.bmp"), &read.manifest->images[2]);
    EXPECT_EQ(read.manifest->findSource("tree.png"), nullptr);
    // A frame cut from a sheet is found by its source and slice together.
    EXPECT_EQ(read.manifest->findSource("walk.png"), nullptr);
    EXPECT_EQ(read.manifest->findSource("walk.png", 3), &read.manifest->images[1]);
    // Only the entry with a slice gets a number after its source, here #3.
    EXPECT_EQ(importListing(written), "../art/captain-right-0.png -> CAPRIGH0.BMP\n"
                                      "walk.png #3 -> WALK3.BMP\n"
                                      "tree \"big\".png -> TREE.BMP\n");
}

TEST(Manifest, PutReplacesTheEntryOfTheSameSource) {
    Manifest m = sample();
    // Source and slice (-1) are those of the first entry, so this one takes its place at index 0
    // and the count stays 3.
    m.put({"OTHER.BMP", "../art/captain-right-0.png", "x", "x", 1, std::nullopt, {}, -1, -1});
    // walk.png is already there, but as slice 3. Slice 4 is another entry, so it is appended and
    // the count becomes 4.
    m.put({"WALK4.BMP", "walk.png", "walk-4", "WALK0", 0, std::nullopt, "walk", 4, 4});
    ASSERT_EQ(m.images.size(), 4u);
    EXPECT_EQ(m.images[0].bitmap, "OTHER.BMP");
    EXPECT_EQ(m.images[3].bitmap, "WALK4.BMP");
}

TEST(Manifest, NamesTheLineOfWhatIsWrong) {
    const std::string head = "{\n \"images\": [\n";
    const std::string good = "  {\"bitmap\": \"A.BMP\", \"source\": \"a.png\"},\n";
    const struct {
        std::string text;
        // Part of the message is enough, so a case may leave out the file and line.
        const char* error;
    } cases[] = {
        {head + good + "  {\"bitmap\": \"B.BMP\",, }\n ]}", "pixva.json:4: not valid JSON"},
        {"", "pixva.json:1: not valid JSON"},
        {"[]", "pixva.json:1: no object with an \"images\" array"},
        {"{\"version\": 2, \"images\": []}", "pixva.json:1: a manifest of a later version"},
        {head + good + "  {\"source\": \"b.png\"}\n ]}", "pixva.json:4: \"bitmap\" is missing"},
        {head + good + "  {\"bitmap\": \"../B.BMP\", \"source\": \"b.png\"}\n ]}",
         "pixva.json:4: \"../B.BMP\" is no bitmap name of this folder"},
        {head + good + "  {\"bitmap\": \"B.PNG\", \"source\": \"b.png\"}\n ]}",
         "is no bitmap name"},
        {head + good + "  {\"bitmap\": \"TOOLONGNAME.BMP\", \"source\": \"b.png\"}\n ]}",
         "is no bitmap name"},
        {head + good + "\n  {\"bitmap\": \"a.bmp\", \"source\": \"b.png\"}\n ]}",
         "pixva.json:5: a.bmp is given twice (line 3)"},
        {head + good + "  {\"bitmap\": \"B.BMP\", \"source\": \"a.png\"}\n ]}",
         "pixva.json:4: a.png is given twice (line 3)"},
        {head + "  {\"bitmap\": \"B.BMP\", \"source\": \"\"}\n ]}", "\"source\" is empty"},
        {head + "  {\"bitmap\": 7, \"source\": \"b\"}\n ]}", "\"bitmap\" is no string"},
        {head + "  {\"bitmap\": \"B.BMP\", \"source\": \"b\", \"transparent\": 256}\n ]}",
         "pixva.json:3: \"transparent\" is no number from 0 to 255"},
        {head + "  {\"bitmap\": \"B.BMP\", \"source\": \"b\", \"transparent\": -1}\n ]}",
         "\"transparent\" is no number"},
        {head + "  {\"bitmap\": \"B.BMP\", \"source\": \"b\", \"hotspot\": {\"x\": 1}}\n ]}",
         "pixva.json:3: \"hotspot\" is neither null"},
        {head + "  {\"bitmap\": \"B.BMP\", \"source\": \"b\", \"hotspot\": [1, 2]}\n ]}",
         "\"hotspot\" is neither null"},
        {head + "  {\"bitmap\": \"B.BMP\", \"source\": \"b\", \"hotspot\": {\"x\": 1, \"y\": "
                "70000}}\n ]}",
         "\"hotspot\" is neither null"},
        {head + "  \"B.BMP\"\n ]}", "pixva.json:1: an image entry is no object"},
        {head + "  {\"bitmap\": \"B.BMP\", \"source\": \"b\", \"frame\": \"1\"}\n ]}",
         "pixva.json:3: \"frame\" is no number from 0 to 65535"},
        {head + "  {\"bitmap\": \"B.BMP\", \"source\": \"b\", \"slice\": 1, \"group\": 2}\n ]}",
         "pixva.json:3: \"group\" is no string"},
        {head + "  {\"bitmap\": \"A.BMP\", \"source\": \"s\", \"slice\": 1},\n"
                "  {\"bitmap\": \"B.BMP\", \"source\": \"s\", \"slice\": 1}\n ]}",
         "pixva.json:4: s is given twice (line 3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ManifestRead read = parseManifest(c.text, "pixva.json");
        // One bad entry refuses the whole text: no manifest comes back, even when sound entries
        // stand before it.
        EXPECT_FALSE(read.manifest);
        EXPECT_NE(read.error.find(c.error), std::string::npos) << read.error;
    }
}

TEST(Manifest, BracesInsideStringsDoNotMoveTheLines) {
    const std::string text = "{\"note\": \"{[\", \"images\": [\n"
                             "  {\"bitmap\": \"A.BMP\", \"source\": \"}{\\\"[\"},\n"
                             "  {\"bitmap\": \"B.BMP\", \"source\": \"b\", \"hotspot\": 5}\n]}";
    const ManifestRead read = parseManifest(text, "m.json");
    // Compared in full, where the table above looks only for a part.
    EXPECT_EQ(read.error, "m.json:3: \"hotspot\" is neither null nor {\"x\": X, \"y\": Y} of "
                          "numbers from 0 to 65535");
}

} // namespace
} // namespace pixva::test
