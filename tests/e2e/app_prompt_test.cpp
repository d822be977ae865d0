// SPDX-License-Identifier: GPL-3.0-or-later
// The input prompt in a real terminal: Esc cancels, control characters never reach a name.
#include "tests/e2e/app_session.hpp"
#include "tests/support/bitmap_fixture.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> resourceFiles(const AppSession& s) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(s.path()))
        if (entry.path().extension() != ".bmp" && entry.path().filename() != "pixva.log")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct PromptCase {
    const char* what;
    std::string beforeEscape; // typed into the F2 prompt
    bool escape;              // then Esc; without it, Enter
    std::string afterwards;   // typed once the prompt has gone
    std::vector<std::string> files;
};

TEST(AppPromptTest, F2NameTakesNoControlCharactersAndEscCancels) {
    const PromptCase cases[] = {
        {"Tab and Ctrl+A dropped", "X\tY\x01.RES", false, "", {"XY.RES"}},
        {"Esc cancels, the rest goes to the main screen", "X\t", true, ".RES", {}},
    };
    for (const PromptCase& c : cases) {
        AppSession s;
        writeBitmap(s.file("A.bmp"), patternBitmap(4, 3, 1));
        s.start();
        ASSERT_TRUE(s.waitForMainScreen()) << c.what;
        s.term().sendKey(Key::F2);
        ASSERT_TRUE(s.waitForPrompt("  Neue Grafikresource")) << c.what;
        s.term().type(c.beforeEscape, !c.escape);
        if (c.escape) {
            ASSERT_TRUE(s.term().waitForInputRead()) << c.what;
            s.term().sendKey(Key::Escape);
            ASSERT_TRUE(s.term().waitFor([&] {
                return s.term().text(36, 18, 24).find("Grafik") == std::string::npos;
            })) << c.what
                << "\n"
                << s.term().dump();
            s.term().type(c.afterwards);
        }
        ASSERT_TRUE(s.waitForMainScreen()) << c.what;
        // A build goes on after the prompt has gone: wait for the file it writes.
        if (!c.files.empty())
            s.term().waitFor([&] { return resourceFiles(s) == c.files; });
        s.term().settle();
        EXPECT_EQ(resourceFiles(s), c.files) << c.what;
        EXPECT_EQ(s.quit(), 0) << c.what;
    }
}

TEST(AppPromptTest, EscInTheLoadPromptIsAnEmptyAnswer) {
    AppSession s;
    ASSERT_TRUE(s.startOnMainScreen());
    s.term().sendKey(Key::F3);
    ASSERT_TRUE(s.waitForPrompt(" Grafikresource laden"));
    s.term().type("GAME");
    ASSERT_TRUE(s.term().waitForInputRead());
    s.term().sendKey(Key::Escape);
    EXPECT_TRUE(s.term().waitFor([&] { return s.messageBoxShows("Resource konnte nicht"); }))
        << s.term().dump();
    ASSERT_TRUE(s.waitForMainScreen());
    EXPECT_EQ(s.panelValue(3), "");
    EXPECT_EQ(s.quit(), 0);
}

} // namespace
} // namespace pixva::test
