// SPDX-License-Identifier: GPL-3.0-or-later
// File names typed in any letter case find the file, as on a DOS disk.
#include "tests/e2e/app_session.hpp"
#include "tests/support/resource_fixture.hpp"

#include <gtest/gtest.h>

namespace pixva::test {
namespace {

TEST(AppFileNameCaseTest, LoadFindsTheFileTypedInSmallLetters) {
    AppSession s;
    numberedImages(3).write(s.file("SPRITES.RES"));
    s.start();
    ASSERT_TRUE(s.waitForMainScreen());

    s.term().sendKey(Key::F3);
    ASSERT_TRUE(s.waitForPrompt(" Grafikresource laden"));
    s.term().type("sprites.res", true);
    ASSERT_TRUE(s.term().waitFor([&] { return s.messageBoxShows("Resource wird geladen !"); }))
        << s.term().dump();
    ASSERT_TRUE(s.term().waitFor([&] {
        return !s.messageBoxShows("Resource wird geladen !") &&
               s.listRow(3) == "1    IMG0         71702";
    })) << s.term().dump();
    EXPECT_EQ(s.panelValue(5), "3");
    EXPECT_EQ(s.panelValue(3), "sprites.res") << "the name as typed";
    EXPECT_EQ(s.quit(), 0);
}

} // namespace
} // namespace pixva::test
