// SPDX-License-Identifier: GPL-3.0-or-later
// The program in a terminal of 80 x 24 and in one too small for it.
#include "tests/e2e/app_session.hpp"

#include <csignal>
#include <gtest/gtest.h>
#include <sstream>

namespace pixva::test {
namespace {

/// The notice's words in the order they stand, every row's text joined.
std::vector<std::string> wordsOnScreen(const PtyTerminal& term) {
    std::vector<std::string> words;
    for (int row = 1; row <= term.rows(); ++row) {
        std::istringstream line(term.rowText(row));
        // Extraction skips blanks, so frames of spaces and empty rows add no words.
        for (std::string word; line >> word;)
            words.push_back(word);
    }
    return words;
}

// Waits for the notice's last word, so a partly drawn notice does not count.
bool noticeShown(PtyTerminal& term) {
    return term.waitFor([&] {
        const auto words = wordsOnScreen(term);
        return !words.empty() && words.back() == "beendet.";
    });
}

// With 24 rows, screen row n stands on terminal row n - 1. The session's own readers count rows of
// the full screen, so this test reads the terminal directly: the label of row 25 is looked for on
// row 24.
TEST(AppSmallTerminalTest, OneRowShortShowsEverythingButTheTopFrameRow) {
    AppSession s;
    writeResource(s, 3);
    s.start({"GAME.RES"}, 80, 24);
    PtyTerminal& term = s.term();
    ASSERT_TRUE(term.waitFor([&] { return term.text(1, 24, 16) == " Beenden: ALT+X "; }))
        << term.dump();
    EXPECT_EQ(term.text(2, 1, 29), " Nr.  Name         Offset    ") << "screen row 2 on top";
    EXPECT_EQ(trimRight(term.text(3, 2, 27)), "1    IMG0         71702");
    EXPECT_EQ(term.text(65, 1, 15), "F1 - Hilfe     ");
    EXPECT_EQ(trimRight(term.text(44, 5, 20)), "71792 Bytes");

    // Clicks carry terminal rows, so the program has to add the hidden row back: 15 must hit the
    // box of screen row 16.
    term.click(66, 15); // the HiRes box, screen row 16
    EXPECT_TRUE(term.waitFor([&] { return term.cellText(66, 15) == "X"; })) << term.dump();
    term.click(10, 3); // list row of image 2, screen row 4: its picture until a key
    // The picture replaces the main screen; its label going away shows that the click was acted on
    // before Space is sent.
    ASSERT_TRUE(term.waitFor([&] { return term.text(1, 24, 16) != " Beenden: ALT+X "; }));
    term.sendKey(Key::Space);
    // Image 2 now has the focus: screen row 4, terminal row 3.
    ASSERT_TRUE(term.waitFor([&] { return term.spanHasColours(3, 3, 3, kFocusColours); }))
        << term.dump();

    term.sendKey(Key::F4);
    ASSERT_TRUE(term.waitFor([&] {
        return term.text(36, 17, 24).starts_with("     Bildname suchen");
    })) << "the prompt one row higher\n"
        << term.dump();
    term.type("IMG2", true);
    // IMG2 is the third image, so its list row is screen row 5, terminal row 4.
    ASSERT_TRUE(term.waitFor([&] { return term.spanHasColours(3, 4, 3, kFocusColours); }))
        << term.dump();
    EXPECT_EQ(s.quit(), 0);
}

// Unlike the main screen, the help is cut at the bottom: its title stays on row 1. The test then
// goes back to check that the main screen drops its top row again.
TEST(AppSmallTerminalTest, OneRowShortTheHelpKeepsItsTitleAndLeavesOutItsLastRow) {
    AppSession s;
    s.start({}, 80, 24);
    PtyTerminal& term = s.term();
    ASSERT_TRUE(term.waitFor([&] { return term.text(1, 24, 16) == " Beenden: ALT+X "; }))
        << term.dump();
    term.sendKey(Key::F1);
    ASSERT_TRUE(term.waitFor([&] { return term.text(15, 1, 27) == " PixelVaultMaker-Anleitung "; }))
        << "the title on the first row\n"
        << term.dump();
    EXPECT_TRUE(term.rowText(2).starts_with("Mit 'F2 - Neu' werden")) << term.dump();
    EXPECT_TRUE(term.rowText(24).starts_with("Mit '[X] Sort.-Name' werden")) << term.dump();

    term.sendKey(Key::Space);
    ASSERT_TRUE(term.waitFor([&] {
        return term.text(1, 24, 16) == " Beenden: ALT+X " &&
               term.text(2, 1, 29) == " Nr.  Name         Offset    ";
    })) << "the main screen again without its top row\n"
        << term.dump();
    EXPECT_EQ(s.quit(), 0);
}

// 70 x 20 is below the 80 x 24 minimum in both directions. Keys sent behind the notice must be
// thrown away, not kept for the time after the resize.
TEST(AppSmallTerminalTest, TooSmallShowsAWholeWordNoticeAndDropsEveryKey) {
    AppSession s;
    s.start({}, 70, 20);
    PtyTerminal& term = s.term();
    ASSERT_TRUE(noticeShown(term)) << term.dump();
    // The notice names the current size. A word split across two rows would come out as two
    // entries and fail the comparison.
    const std::vector<std::string> expected = {
        "Terminal",   "zu", "klein", "(70", "x",       "20):",        "bitte", "auf",
        "mindestens", "80", "x",     "24",  "Zeichen", "vergrößern.", "Alt+X", "beendet."};
    EXPECT_EQ(wordsOnScreen(term), expected) << "no word broken between rows\n" << term.dump();

    term.sendKey(Key::F2);
    term.type("AB");
    term.sendKey(Key::F1);
    // The keys must have been read while the notice still stands; otherwise they could arrive
    // after the resize and rightly run as commands.
    ASSERT_TRUE(term.waitForInputRead());
    term.resize(80, 25);
    ASSERT_TRUE(s.waitForMainScreen()) << term.dump();
    // Leaves time for a late prompt or help screen to appear before checking that neither did.
    term.settle(std::chrono::milliseconds(300));
    EXPECT_EQ(term.text(36, 18, 24).find("Grafikresource"), std::string::npos)
        << "no key typed meanwhile runs later";
    EXPECT_EQ(term.text(1, 25, 16), " Beenden: ALT+X ") << "no help either";
    EXPECT_EQ(s.quit(), 0);
}

// Both ways out must work without a main screen, but they end differently: Alt+X gives exit status
// 0, Ctrl+C ends the program by SIGINT.
TEST(AppSmallTerminalTest, AltXAndCtrlCEndTheProgramBehindTheNotice) {
    struct Way {
        const char* what;
        std::string bytes;
        bool bySignal;
    };
    for (const Way& w :
         {Way{"Alt+X", std::string(keySequence(Key::AltX)), false}, Way{"Ctrl+C", "\x03", true}}) {
        AppSession s;
        s.start({}, 60, 20);
        ASSERT_TRUE(noticeShown(s.term())) << w.what;
        s.term().send(w.bytes);
        const auto status = s.term().waitForExit();
        if (w.bySignal) {
            EXPECT_EQ(s.term().endingSignal(), SIGINT) << w.what;
        } else {
            EXPECT_EQ(status, 0) << w.what;
        }
        EXPECT_FALSE(s.term().running()) << w.what;
    }
}

TEST(AppSmallTerminalTest, AStartUpMessageWaitsUntilTheScreenCanBeSeen) {
    AppSession s;
    s.start({"NONE.RES"}, 70, 20);
    PtyTerminal& term = s.term();
    ASSERT_TRUE(noticeShown(term)) << term.dump();
    // Time in which a message hidden behind the notice could run out unseen; it must still appear
    // after the resize.
    term.settle(std::chrono::milliseconds(1500));
    term.resize(80, 25);
    EXPECT_TRUE(term.waitFor([&] { return s.messageBoxShows("Resource konnte nicht"); },
                             std::chrono::seconds(5), std::chrono::milliseconds(0)))
        << term.dump();
    ASSERT_TRUE(s.waitForMainScreen());
    EXPECT_EQ(s.quit(), 0);
}

} // namespace
} // namespace pixva::test
