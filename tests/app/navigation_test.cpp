// SPDX-License-Identifier: GPL-3.0-or-later
// Paging, focus and marking rules: (page top, focus, command) -> (page top, focus, marks).
#include "app/command_code.hpp"
#include "app/directory_list.hpp"

#include <gtest/gtest.h>

#include <cctype>

namespace pixva {
namespace {

// Checks the directory list's movement rules as a table: each case sets a page top and focus in a
// fresh AppState, sends one command through applyNavigation and compares the new top, the focus,
// the returned effect and the whole mark set. A pseudo-random walk then runs many commands on a
// single state and checks after each step that the focus still lies on the shown page. The
// remaining tests cover the helpers around the list: turning a pointer row into a list row,
// comparing names with ASCII-only case folding, and clearing the marks.
struct NavigationCase {
    const char* what;
    std::uint16_t top;
    std::uint16_t focus;
    CommandCode command;
    std::uint16_t expectedTop;
    std::uint16_t expectedFocus;
    int toggledRow; // -1: no mark changes
    // Cases that leave this out expect None. RestoreMainScreen is expected when page down arrives
    // at the last page and on every End, even one given there already, but not for a page down
    // that cannot move.
    ListEffect effect = ListEffect::None;
};

class NavigationTest : public ::testing::TestWithParam<NavigationCase> {};

TEST_P(NavigationTest, MovesPageFocusAndMarks) {
    const NavigationCase& c = GetParam();
    AppState state;
    state.topIndex = c.top;
    state.focusIndex = c.focus;
    state.marks[7] = 1; // an unrelated mark that no rule may touch

    const ListEffect effect = applyNavigation(state, c.command);

    EXPECT_EQ(state.topIndex, c.expectedTop);
    EXPECT_EQ(state.focusIndex, c.expectedFocus);
    EXPECT_EQ(effect, c.effect);
    // Built from the same preset mark on row 7, so the XOR below also covers unmarking: for the
    // case that toggles row 7 the expected value is 1 ^ 1 = 0. Comparing complete sets makes a
    // stray mark on another row fail too.
    MarkSet expectedMarks{};
    expectedMarks[7] = 1;
    if (c.toggledRow >= 0)
        expectedMarks[static_cast<std::size_t>(c.toggledRow)] ^= 1;
    EXPECT_TRUE(state.marks == expectedMarks);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, NavigationTest,
    ::testing::Values(
        NavigationCase{"page down from page 0", 0, 4, CmdPageDown, 21, 21, -1},
        NavigationCase{"page up on page 0 keeps the focus", 0, 4, CmdPageUp, 0, 4, -1},
        NavigationCase{"page up from page 1", 21, 30, CmdPageUp, 0, 0, -1},
        NavigationCase{"page down reaching the last page", 3969, 3970, CmdPageDown, 3990, 3990, -1,
                       ListEffect::RestoreMainScreen},
        NavigationCase{"page down on the last page", 3990, 3995, CmdPageDown, 3990, 3995, -1},
        NavigationCase{"page up from the last page", 3990, 3999, CmdPageUp, 3969, 3969, -1},
        NavigationCase{"home", 420, 430, CmdFirstPage, 0, 0, -1},
        NavigationCase{"end", 42, 50, CmdLastPage, 3990, 3990, -1, ListEffect::RestoreMainScreen},
        NavigationCase{"end on the last page", 3990, 3995, CmdLastPage, 3990, 3990, -1,
                       ListEffect::RestoreMainScreen},
        NavigationCase{"up within the page", 21, 25, CmdFocusUp, 21, 24, -1},
        NavigationCase{"up on the first row of a page", 21, 21, CmdFocusUp, 21, 21, -1},
        NavigationCase{"down within the page", 21, 40, CmdFocusDown, 21, 41, -1},
        NavigationCase{"down on the 21st row of a page", 21, 41, CmdFocusDown, 21, 41, -1},
        NavigationCase{"down on row 3999", 3990, 3999, CmdFocusDown, 3990, 3999, -1},
        NavigationCase{"down on row 3998", 3990, 3998, CmdFocusDown, 3990, 3999, -1},
        NavigationCase{"space marks and moves down", 0, 3, CmdMark, 0, 4, 3},
        NavigationCase{"space on a marked row unmarks it", 0, 7, CmdMark, 0, 8, 7},
        NavigationCase{"space on the 21st row only toggles", 21, 41, CmdMark, 21, 41, 41},
        NavigationCase{"space on row 3998", 3990, 3998, CmdMark, 3990, 3999, 3998},
        NavigationCase{"space on row 3999 does nothing", 3990, 3999, CmdMark, 3990, 3999, -1},
        NavigationCase{"a code without a rule", 21, 25, CmdHelp, 21, 25, -1}),
    [](const ::testing::TestParamInfo<NavigationCase>& caseInfo) {
        // GoogleTest accepts only letters, digits and underscores here, so "page down from page 0"
        // becomes "page_down_from_page_0". Names must also be unique, so two descriptions may not
        // differ in punctuation alone.
        std::string name = caseInfo.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(NavigationTest, EveryRuleKeepsTheFocusOnTheShownPage) {
    // Any sequence of rules keeps top a page start and the focus on that page.
    const CommandCode commands[] = {CmdPageUp,  CmdPageDown,  CmdFirstPage, CmdLastPage,
                                    CmdFocusUp, CmdFocusDown, CmdMark};
    AppState state;
    unsigned seed = 12345;
    for (int step = 0; step < 20000; ++step) {
        // Unsigned arithmetic wraps without undefined behaviour, and the fixed start value makes a
        // failing step number reproducible.
        seed = seed * 1103515245u + 12345u;
        // Page down is the only way forward apart from End; weight it so the end is reached.
        const CommandCode command =
            (seed >> 16) % 3 == 0 ? CmdPageDown : commands[(seed >> 8) % std::size(commands)];
        applyNavigation(state, command);
        ASSERT_EQ(state.topIndex % kPageRows, 0) << step;
        ASSERT_LE(state.topIndex, kLastPageTop) << step;
        ASSERT_GE(state.focusIndex, state.topIndex) << step;
        // A full page ends 20 rows after its top. The last page starts at 3990 and would reach
        // 4010, so the limit there is row 3999.
        ASSERT_LE(state.focusIndex, std::min(state.topIndex + 20, 3999)) << step;
    }
    // Space on row 3999 changes nothing, so however often the walk got there its mark is still 0.
    EXPECT_EQ(state.marks[3999], 0);
}

TEST(ClickedRowTest, FollowsThePageAndStopsAtTheLastRow) {
    struct Case {
        std::uint16_t top;
        std::int16_t pointerRow;
        std::uint16_t expected;
    };
    // The first list row stands on screen row 3, so the result is top + pointerRow - 3: 21 + 23 -
    // 3 = 41. On the last page row 12 gives exactly 3999, and the rows below it are held at that
    // value.
    const Case cases[] = {{0, 3, 0},        {0, 5, 2},        {21, 23, 41},
                          {3990, 12, 3999}, {3990, 13, 3999}, {3990, 23, 3999}};
    for (const Case& c : cases) {
        AppState state;
        state.topIndex = c.top;
        EXPECT_EQ(clickedRow(state, c.pointerRow), c.expected) << c.top << "/" << c.pointerRow;
    }
}

TEST(NamesEqualFoldedTest, FoldsOnlyAsciiLetters) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // Unequal lengths appear with the longer name on either side, so a comparison that stops at
    // the end of one string fails.
    const Case cases[] = {
        {"ship", "SHIP", true}, {"Ship1", "sHIP1", true}, {"ship", "ships", false},
        {"shi", "ship", false}, {"\x84", "\x8e", false}, // CP437 umlauts are not folded
        {"\x84", "\x84", true}, {"[", "{", false},       // 5Bh and 7Bh differ by 20h too
        {" ", " ", true},       {"", "", true},           {"a", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(namesEqualFolded(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(ClearMarksTest, ClearsEveryRow) {
    AppState state;
    state.marks.fill(1);
    clearMarks(state);
    EXPECT_TRUE(state.marks == MarkSet{});
}

} // namespace
} // namespace pixva
