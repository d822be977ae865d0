// SPDX-License-Identifier: GPL-3.0-or-later
// The info panels and Enter when the loaded resource has gone from the folder meanwhile.
#include "tests/e2e/app_session.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace pixva::test {
namespace {

// Loads a resource, renames its file behind the program's back and moves the focus. The panels
// must then keep the file name but show zero for sizes and counts. Enter must bring up the load
// failure, which goes away without a key.
TEST(AppPanelsTest, ResourceRenamedFromOutsideShowsEmptyPanelsAndCannotBeShown) {
    AppSession s;
    ASSERT_TRUE(s.startOnMainScreen(3));
    // Three images of 30 bytes each follow offset 71702: 71702 + 90 = 71792.
    ASSERT_EQ(s.panelValue(6), "71792 Bytes");
    ASSERT_EQ(s.panelValue(11), "4");

    std::filesystem::rename(s.file("GAME.RES"), s.file("OTHER.RES"));
    s.term().sendKey(Key::Down);
    ASSERT_TRUE(s.waitForFocusRow(4));
    struct Field {
        int row;
        const char* value;
    };
    for (const Field& f : {Field{3, "GAME.RES"}, Field{6, "0 Bytes"}, Field{10, "0"},
                           Field{11, "0"}, Field{12, "0"}, Field{13, "0"}, Field{16, "0 Bytes"}})
        EXPECT_EQ(s.panelValue(f.row), f.value) << "row " << f.row << "\n" << s.term().dump();

    s.term().sendKey(Key::Enter);
    EXPECT_TRUE(s.term().waitFor([&] { return s.messageBoxShows("Resource konnte nicht"); }))
        << s.term().dump();
    // The box must report the missing resource, not a graphics problem.
    EXPECT_FALSE(s.messageBoxShows("SVGA"));
    ASSERT_TRUE(s.term().waitFor([&] { return !s.messageBoxShows("Resource konnte nicht"); }))
        << "no key is awaited";
    EXPECT_TRUE(s.waitForMainScreen());
    EXPECT_EQ(s.quit(), 0);
}

} // namespace
} // namespace pixva::test
