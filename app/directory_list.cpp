// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/directory_list.hpp"

#include "app/command_code.hpp"
#include "platform/cp437_literal.hpp"
#include "ui/screen_colours.hpp"
#include "ui/text_screen.hpp"

#include <algorithm>

namespace pixva {

namespace {

using colour::kBlack;
using colour::kLightGreen;

constexpr int kFirstListRow = layout::kListFirstRow;
constexpr int kLastListRow = layout::kListLastRow;
constexpr std::string_view kMarkIndicator = "►"_cp437;
// The identification is shown only up to its first zero byte. Without one, find gives npos and
// substr keeps the whole text.
constexpr std::string_view kShownIdentification =
    kIdentification.substr(0, kIdentification.find('\0'));

} // namespace

ListEffect applyNavigation(AppState& s, CommandCode command) {
    // Differences are unsigned 16-bit, as the focus can never be above the page top.
    const auto onPage = static_cast<std::uint16_t>(s.focusIndex - s.topIndex);
    switch (command) {
    case CmdPageUp:
        if (s.topIndex != 0) {
            // The page top is a multiple of kPageRows wherever it is set, so a top other than 0 is
            // at least 21 and the subtraction cannot wrap.
            s.topIndex = static_cast<std::uint16_t>(s.topIndex - kPageRows);
            s.focusIndex = s.topIndex;
        }
        return ListEffect::None;
    case CmdPageDown:
        // Testing for equality is enough because 3990 is itself a page top: from 3969 one more
        // page lands on it exactly.
        if (s.topIndex != kLastPageTop) {
            s.topIndex = static_cast<std::uint16_t>(s.topIndex + kPageRows);
            s.focusIndex = s.topIndex;
            // The last page leaves screen rows 13 to 23 unused; the clean screen blanks them.
            if (s.topIndex == kLastPageTop)
                return ListEffect::RestoreMainScreen;
        }
        return ListEffect::None;
    case CmdFirstPage:
        s.topIndex = 0;
        s.focusIndex = 0;
        return ListEffect::None;
    case CmdLastPage:
        s.topIndex = kLastPageTop;
        s.focusIndex = kLastPageTop;
        return ListEffect::RestoreMainScreen;
    case CmdFocusUp:
        if (s.focusIndex != s.topIndex)
            --s.focusIndex;
        return ListEffect::None;
    case CmdFocusDown:
        // The focus does not leave its page: from position 19 it may still step to 20, the last of
        // 21 rows. On the short last page kLastRow stops it instead.
        if (onPage <= kPageRows - 2 && s.focusIndex < kLastRow)
            ++s.focusIndex;
        return ListEffect::None;
    case CmdMark:
        if (onPage <= kPageRows - 1 && s.focusIndex < kLastRow) {
            std::uint8_t& mark = s.marks[s.focusIndex];
            mark = mark == 0 ? 1 : 0;
            // On the bottom row of a page the mark changes but the focus stays where it is.
            if (onPage <= kPageRows - 2)
                ++s.focusIndex;
        }
        return ListEffect::None;
    default:
        return ListEffect::None;
    }
}

std::uint16_t clickedRow(const AppState& state, std::int16_t pointerRow) {
    // With the list starting at screen row 3, a click on row 5 of the page from 42 gives 42 + 5 -
    // 3 = 44. On the last page row 23 gives 4010, which is cut to 3999.
    const auto row = static_cast<std::uint16_t>(state.topIndex + pointerRow - kFirstListRow);
    return std::min(row, kLastRow);
}

void clearMarks(AppState& state) {
    state.marks.fill(0);
}

void DirectoryList::drawList() {
    TextConsole& console = screen_.console();
    screen_.showResourceInfo(state_.resourceName, kShownIdentification, state_.archive.imageCount);

    // 0 stands for a focus that is not on this page; list rows start further down, so no real row
    // has this value.
    int focusedScreenRow = 0;
    for (int screenRow = kFirstListRow; screenRow <= kLastListRow; ++screenRow) {
        const std::size_t i = state_.topIndex + static_cast<std::size_t>(screenRow) -
                              static_cast<std::size_t>(kFirstListRow);
        if (i >= kDirectoryRows)
            break;
        if (i == state_.focusIndex)
            focusedScreenRow = screenRow;
        const NameRow& row = state_.archive.rows[i];
        console.moveCursor(layout::kListMarkColumn, screenRow);
        console.setBackground(kBlack);
        // A mark on an empty row, one with offset 0, stays in the mark set but is not drawn.
        if (state_.marks[i] == 1 && row.offset > 0) {
            console.setTextColor(kLightGreen);
            console.write(kMarkIndicator);
        } else {
            console.setTextColor(kBlack);
            console.write(" ");
        }
        if (screen_.listSaved == 0)
            screen_.writeListRow(static_cast<std::uint16_t>(i + 1), nameText(row.name), row.offset,
                                 screenRow, false);
    }
    // Must come before the highlight is written: the saved page then holds no focused row, and
    // putting it back removes the old highlight.
    screen_.saveOrRestoreListArea();

    const std::size_t focus = std::min<std::size_t>(state_.focusIndex, kLastRow);
    const NameRow& focused = state_.archive.rows[focus];
    if (focusedScreenRow != 0)
        screen_.writeListRow(static_cast<std::uint16_t>(focus + 1), nameText(focused.name),
                             focused.offset, focusedScreenRow, true);

    // A file that cannot be opened (renamed or deleted meanwhile) or is another file now has no
    // image to describe; the panel must not go on showing the one before.
    screen_.showImageInfo(panelHeader(state_.archive, focused));
    screen_.showOptions(state_.options.hiRes, state_.options.logFile, state_.options.sortByName);
}

std::uint16_t DirectoryList::searchName() {
    for (std::uint16_t index = 0; index < kDirectoryRows; ++index) {
        // The whole name must match, apart from what the folding ignores, and the lowest matching
        // row wins.
        if (namesEqualFolded(nameText(state_.archive.rows[index].name), state_.searchText)) {
            // Integer division finds the page: row 100 gives 21 * 4 = 84. The focus is not set
            // here but returned, so the caller must store it.
            state_.topIndex = static_cast<std::uint16_t>(kPageRows * (index / kPageRows));
            return index;
        }
    }
    screen_.showMessage(MessageCode::SearchMiss, "");
    screen_.console().pause(600);
    return state_.focusIndex;
}

} // namespace pixva
