// SPDX-License-Identifier: GPL-3.0-or-later
// A for Animation: the focused row's group handed to the player in frame order at 8 frames a
// second, a row of no group refused with the beep, a group with a missing frame named in the
// message box, and a frame the player cannot draw said as Enter says it.

#include "tests/app/app_harness.hpp"
#include "tests/support/animation_fixture.hpp"

#include <gtest/gtest.h>

namespace pixva::test {
namespace {

/// The harness on ART.RES and its manifest, in the current directory, focus on `row`.
struct AnimationHarness {
    // The art is written into the harness's own current directory before the load, and the old
    // directory is cleared before the new name is set. Failed expectations here do not stop the
    // test, so a bad load also shows up in the checks that follow.
    explicit AnimationHarness(const AnimationArt& art, std::uint16_t row = 0) {
        h.startUp();
        art.write(".");
        h.state.clearDirectory();
        h.state.resourceName = "ART.RES";
        EXPECT_TRUE(h.state.holdLoaded(loadArchive("ART.RES")));
        h.state.focusIndex = row;
    }
    AppHarness h;
};

// Rows 0, 2 and 4 form one group and play as 2, 4, 0; rows 3 and 5 form another and play as 5, 3.
// Frame order thus differs from row order, and a player fed in row order, or started at the
// focused row, would fail.
TEST(AnimationKey, EveryRowOfAGroupPlaysTheWholeGroupInFrameOrder) {
    const struct {
        std::uint16_t row;
        std::vector<std::size_t> rows;
    } cases[] = {{0, {2, 4, 0}}, {2, {2, 4, 0}}, {4, {2, 4, 0}}, {3, {5, 3}}, {5, {5, 3}}};
    for (const auto& c : cases) {
        // A new harness for each case keeps the recorded calls and beeps of one case out of the
        // next.
        AnimationHarness a(animationArt(), c.row);
        a.h.run(CmdAnimation);
        ASSERT_EQ(a.h.animations.calls.size(), 1u) << "row " << c.row;
        EXPECT_EQ(a.h.animations.calls[0].rows, c.rows) << "row " << c.row;
        EXPECT_EQ(a.h.animations.calls[0].framesPerSecond, 8);
        EXPECT_TRUE(a.h.speaker.calls.empty()) << "row " << c.row;
        EXPECT_EQ(a.h.state.command, CmdNone);
        EXPECT_EQ(a.h.row(12, 65, 79), "RET- Anzeigen  ") << "the main screen is back";
    }
}

TEST(AnimationKey, ARowThatCannotPlayIsRefusedWithTheBeepOfOtherRefusals) {
    struct Case {
        const char* what;
        std::function<void(AnimationHarness&)> change;
    };
    // Each change is made after the load, on an otherwise playable row 0. The manifest case
    // therefore passes only if the command notices at run time that the file is gone.
    const Case cases[] = {
        {"a row of no group", [](AnimationHarness& a) { a.h.state.focusIndex = 1; }},
        {"a row past the images", [](AnimationHarness& a) { a.h.state.focusIndex = 6; }},
        {"no resource held", [](AnimationHarness& a) { a.h.state.clearDirectory(); }},
        {"no manifest", [](AnimationHarness&) { ASSERT_EQ(std::remove(kManifestName), 0); }},
    };
    for (const Case& c : cases) {
        AnimationHarness a(animationArt());
        c.change(a);
        a.h.run(CmdAnimation);
        EXPECT_TRUE(a.h.animations.calls.empty()) << c.what;
        ASSERT_FALSE(a.h.speaker.calls.empty()) << c.what;
        // Only the first speaker call is compared; what follows it is left open.
        EXPECT_EQ(a.h.speaker.calls.front(), (FakeSpeaker::Call{true, 100})) << c.what;
    }
}

TEST(AnimationKey, AGroupWithAMissingFrameIsNamedUntilAKey) {
    AnimationArt art = animationArt();
    // The frame is added to the manifest alone, so the resource has no image for it.
    art.manifest.images.push_back(groupFrame("WALK7.BMP", "walk", 7));
    AnimationHarness a(art, 2);
    // With one key per poll, "x" can close the message while "y" stays in the script. Had the
    // message read two keys, or none, the readKey below would not return 'y'.
    a.h.device.setKeysPerPoll(1);
    a.h.device.pushText("xy");
    // Dropping the pictures kept since start-up makes front() the screen that was up when "x" was
    // handed out, which is the message box.
    a.h.device.screenAtKey.clear();
    a.h.run(CmdAnimation);
    EXPECT_TRUE(a.h.animations.calls.empty());
    ASSERT_FALSE(a.h.device.screenAtKey.empty());
    const CellGrid& waiting = a.h.device.screenAtKey.front();
    EXPECT_EQ(gridRow(waiting, 12, 32, 52), "Animationsbild fehlt:");
    EXPECT_EQ(gridRow(waiting, 13, 36, 44), "WALK7.BMP");
    EXPECT_EQ(a.h.console.readKey(), 'y') << "exactly one key is read";
    EXPECT_EQ(a.h.row(12, 65, 79), "RET- Anzeigen  ");
}

TEST(AnimationKey, AFrameThePlayerCannotDrawIsSaidAsEnterSaysIt) {
    const struct {
        ShowResult result;
        const char* line12; // empty: no message, a beep
    } cases[] = {
        {ShowResult::Unreadable, "Bild kann nicht gelesen werden!"},
        {ShowResult::NoMode, "SVGA-Modus konnte nicht initialisiert"},
        {ShowResult::EmptyRow, ""},
    };
    for (const auto& c : cases) {
        AnimationHarness a(animationArt());
        // The fake player returns this report without drawing, so the case tests only how the
        // command answers each result.
        a.h.animations.result = {c.result, 4};
        a.h.device.setKeysPerPoll(1);
        a.h.device.pushText("xy");
        a.h.device.screenAtKey.clear();
        a.h.run(CmdAnimation);
        ASSERT_EQ(a.h.animations.calls.size(), 1u);
        // An empty row has nothing to acknowledge: it beeps and goes on, so "x" is still the next
        // key. The other two results use up "x" as the key that closes their message.
        if (std::string_view(c.line12).empty()) {
            ASSERT_FALSE(a.h.speaker.calls.empty());
            EXPECT_EQ(a.h.console.readKey(), 'x') << "no key is waited for";
            continue;
        }
        ASSERT_FALSE(a.h.device.screenAtKey.empty()) << c.line12;
        // The text may stand anywhere within columns 27 to 66 of row 12; its exact column is not
        // tested.
        EXPECT_NE(gridRow(a.h.device.screenAtKey.front(), 12, 27, 66).find(c.line12),
                  std::string::npos);
        EXPECT_EQ(a.h.console.readKey(), 'y') << "exactly one key is read";
    }
}

} // namespace
} // namespace pixva::test
