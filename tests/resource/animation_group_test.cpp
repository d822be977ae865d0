// SPDX-License-Identifier: GPL-3.0-or-later
// The animation groups of a held resource: found by name or by a row, in frame order, and
// refused with the name of a frame the resource lacks.

#include "resource/animation_group.hpp"
#include "tests/support/animation_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace pixva::test {
namespace {

// A load fault is recorded without ending the test, which then goes on with whatever archive the
// report holds. The std::move is needed because a returned member of a local is copied unless
// moved explicitly.
Archive loaded(const std::string& path) {
    LoadReport report = loadArchive(path);
    EXPECT_EQ(report.fault, LoadFault::None) << path;
    return std::move(report.archive);
}

TEST(AnimationGroup, FoundByNameOrByAnyOfItsRowsInFrameOrder) {
    TempDir dir;
    const Archive archive = loaded(animationArt().write(dir.path()));
    struct Case {
        const char* what;
        // Wrapping the call lets one table hold both kinds of lookup. The lambdas capture the
        // archive by reference, so it is declared before the table and outlives it.
        std::function<AnimationFind()> find;
        AnimationFault fault;
        // A failed search by name still carries the name asked for, such as "run", while a failed
        // search by row has no name to give and leaves this empty.
        std::string group;
        // Compared in order. The frames of walk lie in rows 2, 4 and 0, so a result sorted by row
        // would fail.
        std::vector<std::size_t> rows;
    };
    const Case cases[] = {
        {"walk by name",
         [&] { return findAnimation(archive, "walk"); },
         AnimationFault::None,
         "walk",
         {2, 4, 0}},
        {"blink by name",
         [&] { return findAnimation(archive, "blink"); },
         AnimationFault::None,
         "blink",
         {5, 3}},
        {"walk by its last frame's row",
         [&] { return animationOfRow(archive, 0); },
         AnimationFault::None,
         "walk",
         {2, 4, 0}},
        {"blink by its first frame's row",
         [&] { return animationOfRow(archive, 5); },
         AnimationFault::None,
         "blink",
         {5, 3}},
        {"a row of no group",
         [&] { return animationOfRow(archive, 1); },
         AnimationFault::NoGroup,
         "",
         {}},
        {"a row past the images",
         [&] { return animationOfRow(archive, 6); },
         AnimationFault::NoGroup,
         "",
         {}},
        {"a name of no group",
         [&] { return findAnimation(archive, "run"); },
         AnimationFault::NoGroup,
         "run",
         {}},
        {"names are not folded",
         [&] { return findAnimation(archive, "WALK"); },
         AnimationFault::NoGroup,
         "WALK",
         {}},
    };
    for (const Case& c : cases) {
        const AnimationFind found = c.find();
        EXPECT_EQ(found.fault, c.fault) << c.what;
        EXPECT_EQ(found.group.name, c.group) << c.what;
        EXPECT_EQ(found.group.rows, c.rows) << c.what;
    }
}

TEST(AnimationGroup, AFrameTheResourceLacksIsNamedWhicheverWayTheGroupIsFound) {
    struct Case {
        const char* what;
        // Runs before the resource and its manifest are written, whereas changeFile patches the
        // finished resource file.
        std::function<void(AnimationArt&)> changeArt;
        std::function<void(const std::string& path)> changeFile;
        std::string missing;
    };
    const Case cases[] = {
        {"a bitmap not built into the resource",
         [](AnimationArt& art) {
             // Only the manifest gains this frame. No bitmap is added to the resource, so walk
             // names an image that has no row.
             art.manifest.images.push_back(groupFrame("WALK3.BMP", "walk", 3));
         },
         [](const std::string&) {}, "WALK3.BMP"},
        {"a row without an image block", [](AnimationArt&) {},
         [](const std::string& path) {
             std::vector<std::uint8_t> bytes = readFileBytes(path);
             // Row 4 is the second of walk's rows 2, 4, 0. A zero offset leaves its directory
             // entry in place but without an image block.
             put32(bytes, entryOffsetField(4), 0); // WALK1
             writeFileBytes(path, bytes);
         },
         "WALK1.BMP"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        AnimationArt art = animationArt();
        const std::string path = dir.file("ART.RES");
        c.changeArt(art);
        art.write(dir.path());
        c.changeFile(path);
        // Both gaps must still load without a fault, since they are reported only when the group
        // is looked up.
        const Archive archive = loaded(path);
        // Row 2 is walk's first frame and has its image in both cases, so the lookup has to check
        // the whole group and not just the row it was given.
        for (const AnimationFind& found :
             {findAnimation(archive, "walk"), animationOfRow(archive, 2)}) {
            EXPECT_EQ(found.fault, AnimationFault::MissingImage) << c.what;
            EXPECT_EQ(found.detail, c.missing) << c.what;
        }
        EXPECT_EQ(findAnimation(archive, "blink").fault, AnimationFault::None)
            << c.what << ": only the group with the gap is refused";
    }
}

TEST(AnimationGroup, ABitmapNameMatchesItsImageWhateverTheCase) {
    TempDir dir;
    AnimationArt art = animationArt();
    // Only the manifest's spelling changes, not the name in the resource. Bitmap names match in
    // either case, unlike group names, where "WALK" does not find "walk".
    art.manifest.images[0].bitmap = "walk0.bmp";
    const Archive archive = loaded(art.write(dir.path()));
    const AnimationFind found = findAnimation(archive, "walk");
    EXPECT_EQ(found.fault, AnimationFault::None) << found.detail;
}

TEST(AnimationGroup, AnUnreadableManifestIsSaidAsItIsAndNoGroupIsMade) {
    TempDir dir;
    const Archive archive = loaded(animationArt().write(dir.path()));
    // The archive is already loaded here, so the expected fault shows that the manifest is read at
    // lookup. The temporary stream closes at the end of this statement, which puts the broken text
    // on disk before the first lookup.
    std::ofstream(dir.file("pixva.json")) << "{\"images\": [";
    for (const AnimationFind& found :
         {findAnimation(archive, "walk"), animationOfRow(archive, 0)}) {
        EXPECT_EQ(found.fault, AnimationFault::ManifestUnreadable);
        EXPECT_NE(found.detail.find("pixva.json:1: not valid JSON"), std::string::npos)
            << found.detail;
        EXPECT_TRUE(found.group.rows.empty());
    }
}

TEST(AnimationGroup, WithoutAManifestThereAreNoGroups) {
    TempDir dir;
    // Writing the resource part alone leaves the directory without a manifest. That counts as
    // having no groups and not as an unreadable manifest.
    ResourceFixture plain = animationArt().resource;
    plain.write(dir.file("ART.RES"));
    const Archive archive = loaded(dir.file("ART.RES"));
    EXPECT_EQ(findAnimation(archive, "walk").fault, AnimationFault::NoGroup);
    EXPECT_EQ(animationOfRow(archive, 0).fault, AnimationFault::NoGroup);
}

} // namespace
} // namespace pixva::test
