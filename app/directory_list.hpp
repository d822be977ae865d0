// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The list page of the directory: paging, focus, marks, the search by name, and its drawing
// with the info panels and option boxes.

#include "app/app_state.hpp"
#include "resource/file_name_case.hpp" // namesEqualFolded, the search's comparison
#include "ui/screen_layout.hpp"

#include <cstdint>

namespace pixva {

class TextScreen;

inline constexpr auto kPageRows =
    static_cast<std::uint16_t>(layout::kListLastRow - layout::kListFirstRow + 1);
inline constexpr std::uint16_t kLastPageTop = 3990; // 190 pages of 21 rows
inline constexpr std::uint16_t kLastRow = 3999;

/// What a navigation rule asks of the screen besides the list drawing.
enum class ListEffect { None, RestoreMainScreen };

/// The rule of a paging, focus or marking command (CmdMark, CmdPageUp to CmdFocusDown).
/// Other codes change nothing.
ListEffect applyNavigation(AppState& state, CommandCode command);

/// The focus for a click on screen row `pointerRow` of the list: the row shown there, or the
/// last directory row below the end of the last page.
std::uint16_t clickedRow(const AppState& state, std::int16_t pointerRow);

void clearMarks(AppState& state);

class DirectoryList {
  public:
    DirectoryList(AppState& state, TextScreen& screen) : state_(state), screen_(screen) {}

    /// The page with its mark indicators and focus highlight, then the resource and image
    /// panels and the option boxes. The screen's listSaved decides between writing the rows and
    /// putting the saved page back.
    void drawList();
    /// The row holding searchText, its page made the shown one; on a miss a message for 600 ms
    /// and the old focus.
    std::uint16_t searchName();

  private:
    AppState& state_;
    TextScreen& screen_;
};

} // namespace pixva
