// SPDX-License-Identifier: GPL-3.0-or-later
// The input prompt in a real terminal: Esc cancels and gives back what F2 and F3 cleared,
// control characters never reach a name.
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

/// Every row's text and the colours of the mark column and of a list cell in each row.
std::vector<std::string> screenState(const PtyTerminal& term) {
    std::vector<std::string> state;
    for (int row = 1; row <= term.rows(); ++row) {
        const CellColours mark = term.colours(2, row);
        const CellColours number = term.colours(4, row);
        state.push_back(term.rowText(row) + " | " + std::to_string(mark.foreground) + "/" +
                        std::to_string(mark.background) + " " + std::to_string(number.foreground) +
                        "/" + std::to_string(number.background));
    }
    return state;
}

struct CancelCase {
    const char* what;
    std::size_t images; // GAME.RES loaded at the start; 0: none
    Key command;
    const char* title;
};

TEST(AppPromptTest, EscOnTheNamePromptGivesBackTheResourceWithFocusPageAndMarks) {
    const CancelCase cases[] = {
        {"F3 with a resource", 30, Key::F3, " Grafikresource laden"},
        {"F2 with a resource", 30, Key::F2, "  Neue Grafikresource"},
        {"F3 with none", 0, Key::F3, " Grafikresource laden"},
    };
    for (const CancelCase& c : cases) {
        AppSession s;
        ASSERT_TRUE(s.startOnMainScreen(c.images)) << c.what;
        PtyTerminal& term = s.term();
        if (c.images > 0) {
            // Rows 1 and 2 marked, the second page, the focus on its third row.
            term.sendKey(Key::Space);
            term.sendKey(Key::Space);
            ASSERT_TRUE(term.waitFor([&] { return term.cellText(2, 4) == "►"; })) << c.what;
            term.sendKey(Key::PageDown);
            term.sendKey(Key::Down);
            term.sendKey(Key::Down);
            ASSERT_TRUE(term.waitFor([&] { return !s.listRow(3).starts_with("1 "); }))
                << c.what << "\n"
                << term.dump();
            term.settle();
        }
        const std::vector<std::string> before = screenState(term);
        const int focusBefore = s.focusedScreenRow();

        term.sendKey(c.command);
        ASSERT_TRUE(s.waitForPrompt(c.title)) << c.what << "\n" << term.dump();
        term.type("GAME");
        ASSERT_TRUE(term.waitForInputRead()) << c.what;
        term.sendKey(Key::Escape);
        EXPECT_FALSE(term.waitFor([&] { return s.messageBoxShows("Resource konnte nicht"); },
                                  std::chrono::milliseconds(800)))
            << c.what << ": a cancel is no failed load";
        ASSERT_TRUE(term.waitFor([&] { return screenState(term) == before; }))
            << c.what << ": the screen as it was\n"
            << term.dump();
        EXPECT_EQ(s.focusedScreenRow(), focusBefore) << c.what;

        if (c.images > 0) {
            // The resource is held again: Home goes to its first row, which keeps its mark.
            EXPECT_EQ(s.panelValue(3), "GAME.RES") << c.what;
            EXPECT_EQ(s.panelValue(5), "30") << c.what;
            term.sendKey(Key::Home);
            ASSERT_TRUE(term.waitFor([&] { return s.listRow(3).starts_with("1    IMG0"); }))
                << c.what << "\n"
                << term.dump();
            EXPECT_EQ(term.cellText(2, 3), "►") << c.what;
            EXPECT_EQ(term.cellText(2, 4), "►") << c.what;
        }
        EXPECT_EQ(resourceFiles(s),
                  c.images > 0 ? std::vector<std::string>{"GAME.RES"} : std::vector<std::string>{})
            << c.what << ": nothing built";
        EXPECT_EQ(s.quit(), 0) << c.what;
    }
}

} // namespace
} // namespace pixva::test
