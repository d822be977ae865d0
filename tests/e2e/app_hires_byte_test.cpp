// SPDX-License-Identifier: GPL-3.0-or-later
// A HiRes byte other than 0 or 1 in a loaded file: shown, toggled and written back as off.
#include "tests/e2e/app_session.hpp"
#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/resource_fixture.hpp"

#include <gtest/gtest.h>

namespace pixva::test {
namespace {

// Loads files whose HiRes byte is neither 0 nor 1 and follows the flag through the screen, a newly
// built file and a mouse click. All three have to agree that it is off.
constexpr int kHiResBox = 66;
constexpr int kHiResRow = 16;
// The first byte after the identification, which fills offsets 0 to 18.
constexpr std::size_t kHiResOffset = 19;

TEST(AppHiResByteTest, AnyByteButOneIsTakenAsOff) {
    // All three are non-zero, and 0xFF also has its lowest bit set, so neither a test for non-zero
    // nor one for bit 0 would pass.
    for (const std::uint8_t stored : {std::uint8_t{2}, std::uint8_t{0x80}, std::uint8_t{0xFF}}) {
        SCOPED_TRACE(int{stored});
        AppSession s;
        ResourceFixture game = numberedImages(2);
        game.hiRes = stored;
        game.write(s.file("GAME.RES"));
        writeBitmap(s.file("A.bmp"), patternBitmap(4, 3, 1));
        s.start({"GAME.RES"});
        ASSERT_TRUE(s.waitForMainScreen());
        EXPECT_EQ(s.term().cellText(kHiResBox, kHiResRow), " ");

        s.term().sendKey(Key::F2);
        ASSERT_TRUE(s.waitForPrompt("  Neue Grafikresource"));
        s.term().type("NEW.RES", true);
        // The panel named GAME.RES until now, so the new name shows that the build has taken over.
        ASSERT_TRUE(s.term().waitFor([&] { return s.panelValue(3) == "NEW.RES"; }));
        ASSERT_TRUE(s.waitForMainScreen());
        const auto built = readFileBytes(s.file("NEW.RES"));
        ASSERT_GT(built.size(), kHiResOffset);
        EXPECT_EQ(built[kHiResOffset], 0) << "written back as off";

        s.term().click(kHiResBox, kHiResRow);
        EXPECT_TRUE(s.term().waitFor([&] {
            return s.term().cellText(kHiResBox, kHiResRow) == "X";
        })) << "one click switches it on";
        EXPECT_EQ(s.quit(), 0);
    }
}

} // namespace
} // namespace pixva::test
