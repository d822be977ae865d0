// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli play as the real binary: what it refuses before it touches the terminal, each
// with its reason and the name that is at fault.

#include "tests/support/animation_fixture.hpp"
#include "tests/support/cli_run.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace pixva::test {
namespace {

using CliPlay = CliTest;

// Starts play with bad arguments, missing frames or no terminal and checks that it stops with the
// right status and reason. Each case takes fresh sample art, may alter its manifest, writes it to
// the work folder and runs the program there. Status 2 stands for a faulty command line, 1 for a
// fault found in the files, the group or the terminal.
TEST_F(CliPlay, RefusalsNameTheirReason) {
    struct Case {
        const char* what;
        std::function<void(AnimationArt&)> change;
        std::vector<std::string> args;
        int status;
        std::string error;
    };
    // Stands in for "no change", since calling an empty std::function would throw.
    const auto none = [](AnimationArt&) {};
    const Case cases[] = {
        {"no group", none, {"play", "ART.RES"}, 2, "usage: pixva-cli [-C DIR] play RESOURCE GROUP"},
        {"two groups", none, {"play", "ART.RES", "walk", "blink"}, 2, "one animation group"},
        {"a rate of 0", none, {"play", "ART.RES", "walk", "--fps", "0"}, 2, "1 to 60"},
        {"a rate of 61", none, {"play", "ART.RES", "walk", "--fps", "61"}, 2, "1 to 60"},
        {"a rate that is no number",
         none,
         {"play", "ART.RES", "walk", "--fps", "8x"},
         2,
         "1 to 60"},
        {"a rate with a sign", none, {"play", "ART.RES", "walk", "--fps", "+8"}, 2, "1 to 60"},
        {"no rate after --fps", none, {"play", "ART.RES", "walk", "--fps"}, 2, "usage"},
        {"no resource", none, {"play", "GONE.RES", "walk"}, 1, "nicht geladen"},
        {"a group the manifest lacks",
         none,
         {"play", "ART.RES", "run"},
         1,
         "no animation group run"},
        {"a bitmap of no group", none, {"play", "ART.RES", "LONE"}, 1, "no animation group LONE"},
        {"a frame the resource lacks",
         [](AnimationArt& art) {
             // Only the manifest gains this frame, so the group is found but its picture is not.
             art.manifest.images.push_back(groupFrame("WALK7.BMP", "walk", 7));
         },
         {"play", "ART.RES", "walk"},
         1,
         "group walk names WALK7.BMP"},
        {"the name of a frame the resource lacks is made printable",
         [](AnimationArt& art) {
             // ESC ] 2 ; begins the sequence that sets a terminal's title. The message must show
             // the ESC byte as "?", giving "w?]2;x".
             art.manifest.images.push_back(groupFrame("WALK7.BMP", "w\x1b]2;x", 1));
         },
         {"play", "ART.RES", "w\x1b]2;x"},
         1,
         "group w?]2;x names WALK7.BMP"},
        {"a group on a terminal that is none",
         none,
         {"play", "ART.RES", "walk"},
         1,
         "play needs a terminal"},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so a frame added by one does not reach the next.
        AnimationArt art = animationArt();
        c.change(art);
        art.write(work.path());
        const CliRun run = cli(c.args);
        EXPECT_EQ(run.status, c.status) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << c.what << ": " << run.err;
        EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << c.what << ": no escape gets out";
        EXPECT_TRUE(run.out.empty()) << c.what;
    }
}

TEST_F(CliPlay, AManifestThatCannotBeReadIsSaidWithItsLine) {
    animationArt().write(work.path());
    // The temporary stream closes at the end of this statement, so the manifest is complete before
    // the program starts.
    std::ofstream(work.file("pixva.json")) << "{\n\"images\": 3}";
    const CliRun run = cli({"play", "ART.RES", "walk"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("pixva.json:1: no object with an \"images\" array"), std::string::npos)
        << run.err;
}

} // namespace
} // namespace pixva::test
