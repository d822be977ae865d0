// SPDX-License-Identifier: GPL-3.0-or-later
// Keys as a user types them in a real terminal: letters of other languages are characters.
#include "tests/e2e/app_session.hpp"

#include <gtest/gtest.h>

namespace pixva::test {
namespace {

TEST(AppKeysTest, LettersWithStrokeNeitherQuitNorReachAName) {
    AppSession s;
    writeResource(s, 3);
    s.start();
    ASSERT_TRUE(s.waitForMainScreen());

    // ø and Ø have no CP437 code; a meta key that sets the high bit would send the same bytes
    // as Alt+X, but a UTF-8 terminal sends them only as characters.
    s.term().type("øØ");
    ASSERT_TRUE(s.term().waitForInputRead());
    ASSERT_EQ(s.term().waitForExit(std::chrono::milliseconds(500)), std::nullopt)
        << "ø must not end the program";
    ASSERT_TRUE(s.term().running());

    s.term().sendKey(Key::F3);
    ASSERT_TRUE(s.waitForPrompt(" Grafikresource laden"));
    s.term().type("GAøME.ØRES", true);
    ASSERT_TRUE(s.term().waitFor([&] { return s.panelValue(3) == "GAME.RES"; })) << s.term().dump();
    EXPECT_EQ(s.listRow(3), "1    IMG0         71702");
    EXPECT_EQ(s.quit(), 0);
}

} // namespace
} // namespace pixva::test
