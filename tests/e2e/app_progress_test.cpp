// SPDX-License-Identifier: GPL-3.0-or-later
// Messages written while a command works reach the terminal before the command ends.
#include "tests/e2e/app_session.hpp"
#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/resource_fixture.hpp"

#include <gtest/gtest.h>

namespace pixva::test {
namespace {

struct ProgressCase {
    const char* what;
    Key command;
    std::vector<std::pair<std::string, std::string>> answers; // prompt title, typed line
    const char* firstMessage;
};

TEST(AppProgressTest, FirstMessageOfACommandIsSentWhileItWorks) {
    const ProgressCase cases[] = {
        {"build",
         Key::F2,
         {{"  Neue Grafikresource", "NEW.RES"}},
         "Bildnamen werden sortiert..."}, // GAME.RES has sorting on
        {"palette of two marked rows",
         Key::F5,
         {{"  Neue Paletten-Nr.", "3"}, {" Palette kopieren", "n"}},
         "Paletten-Nr. in IMG0 übernommen!"},
        {"export of two marked rows", Key::F7, {}, "Bild IMG0.bmp exportiert!"},
    };
    for (const ProgressCase& c : cases) {
        AppSession s;
        writeResource(s, 3);
        for (const char* name : {"A.bmp", "B.bmp", "C.bmp"})
            writeBitmap(s.file(name), patternBitmap(4, 3, 1));
        s.start({"GAME.RES"});
        ASSERT_TRUE(s.waitForMainScreen()) << c.what;
        s.term().sendKey(Key::Space);
        s.term().sendKey(Key::Space);
        ASSERT_TRUE(s.waitForFocusRow(5)) << c.what;

        s.term().sendKey(c.command);
        for (const auto& [title, line] : c.answers) {
            ASSERT_TRUE(s.waitForPrompt(title)) << c.what;
            s.term().type(line, true);
        }
        ASSERT_TRUE(s.waitForMainScreen()) << c.what;
        // The command's pause shows only its last message; the first one must have gone out
        // on its own. The export announces a file only once it is on the disk, which a busy
        // disk can delay, so the check waits for it.
        EXPECT_TRUE(s.term().waitFor([&] {
            return s.term().output().find(c.firstMessage) != std::string::npos;
        })) << c.what
            << "\n"
            << s.term().dump();
        EXPECT_EQ(s.quit(), 0) << c.what;
    }
}

} // namespace
} // namespace pixva::test
