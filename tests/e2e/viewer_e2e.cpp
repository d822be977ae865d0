// SPDX-License-Identifier: GPL-3.0-or-later
// Enter in a real terminal: the focused image replaces the main screen until a key is pressed,
// and a display that cannot be set up says so and waits.
#include "tests/e2e/app_session.hpp"
#include "tests/support/resource_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace pixva::test {
namespace {

/// Image 0: 320 x 200 of colour 0, which palette 0 makes white; image 1: 640 x 480.
ResourceFixture whiteAndLarge() {
    ResourceFixture f;
    f.hiRes = 1;
    f.palettes[0][0] = f.palettes[0][1] = f.palettes[0][2] = 63;
    FixtureImage white = patternImage("WHITE", 320, 200);
    white.pixels.assign(64000, 0);
    f.images.push_back(white);
    f.images.push_back(patternImage("LARGE", 640, 480));
    return f;
}

/// Every cell's text and colours, to compare whole screens.
std::string screenWithColours(const PtyTerminal& term) {
    std::string all;
    for (int row = 1; row <= PtyTerminal::kRows; ++row)
        for (int column = 1; column <= PtyTerminal::kColumns; ++column) {
            const CellColours c = term.colours(column, row);
            all += term.cellText(column, row) + char('a' + c.foreground) + char('a' + c.background);
        }
    return all;
}

TEST(ViewerE2e, EnterShowsThePictureAndAKeyBringsBackTheMainScreen) {
    AppSession s;
    whiteAndLarge().write(s.file("ART.RES"));
    s.start({"ART.RES"});
    ASSERT_TRUE(s.waitForMainScreen()) << s.term().dump();
    s.term().settle();
    const std::string before = screenWithColours(s.term());
    ASSERT_EQ(s.term().text(65, 12, 15), "RET- Anzeigen  ");

    s.term().sendKey(Key::Enter);
    const bool shown = s.term().waitFor([&] {
        // Twice its size in cells of 10 x 20, centred: columns 9-72, rows 3-22.
        return s.term().showsWhite(9, 3) && s.term().showsWhite(72, 22) &&
               !s.term().showsWhite(1, 1) && s.term().text(1, 25, 16) != " Beenden: ALT+X ";
    });
    ASSERT_TRUE(shown) << s.term().dump();
    s.term().settle();
    EXPECT_TRUE(s.term().showsWhite(40, 12)) << "the picture waits for a key";

    s.term().sendKey(Key::Space);
    ASSERT_TRUE(s.waitForMainScreen()) << s.term().dump();
    s.term().settle();
    EXPECT_EQ(s.term().text(65, 12, 15), "RET- Anzeigen  ");
    EXPECT_EQ(screenWithColours(s.term()), before) << "nothing of the picture is left\n"
                                                   << s.term().dump();
    EXPECT_EQ(s.quit(), 0);
}

TEST(ViewerE2e, EnterWithoutVesaOnALargeImageShowsMessage17AndWaitsForAKey) {
    AppSession s;
    whiteAndLarge().write(s.file("ART.RES"));
    ::setenv("PIXVA_VBE", "absent", 1);
    s.start({"ART.RES"});
    ::unsetenv("PIXVA_VBE");
    ASSERT_TRUE(s.waitForMainScreen()) << s.term().dump();
    s.term().sendKey(Key::Down);
    ASSERT_TRUE(s.waitForFocusRow(4)) << s.term().dump();

    s.term().sendKey(Key::Enter);
    ASSERT_TRUE(s.term().waitFor([&] {
        return s.messageBoxShows("SVGA-Modus konnte nicht initialisiert");
    })) << s.term().dump();
    EXPECT_TRUE(s.messageBoxShows("werden (VESA-Treiber geladen?)."));
    // The box's frame covers the start of the label, which is still the pressed one.
    EXPECT_EQ(s.term().text(67, 12, 13), "T- Bearbeiten") << "the command still runs";
    s.term().settle(std::chrono::milliseconds(300));
    EXPECT_TRUE(s.messageBoxShows("SVGA-Modus")) << "it waits for a key";

    s.term().sendKey(Key::Space);
    ASSERT_TRUE(s.term().waitFor([&] {
        return !s.messageBoxShows("SVGA-Modus") && s.term().text(65, 12, 15) == "RET- Anzeigen  ";
    })) << s.term().dump();
    EXPECT_EQ(s.quit(), 0);
}

TEST(ViewerE2e, EnterOnADamagedBlockSaysTheImageCannotBeRead) {
    AppSession s;
    ResourceFixture damaged;
    damaged.images = {patternImage("CUT", 8, 4, 1)};
    damaged.images[0].rowPadding = 4; // no reader may use the block
    damaged.write(s.file("ART.RES"));
    s.start({"ART.RES"});
    ASSERT_TRUE(s.waitForMainScreen()) << s.term().dump();

    s.term().sendKey(Key::Enter);
    ASSERT_TRUE(s.term().waitFor([&] {
        return s.messageBoxShows("Bild kann nicht gelesen werden!");
    })) << s.term().dump();
    EXPECT_TRUE(s.messageBoxShows("Die Bilddaten sind beschädigt."));
    EXPECT_FALSE(s.messageBoxShows("VESA"));
    s.term().sendKey(Key::Space);
    ASSERT_TRUE(s.term().waitFor([&] {
        return !s.messageBoxShows("Bild kann nicht") &&
               s.term().text(65, 12, 15) == "RET- Anzeigen  ";
    })) << s.term().dump();
    EXPECT_EQ(s.quit(), 0);
}

} // namespace
} // namespace pixva::test
