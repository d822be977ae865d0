// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the main screen's areas stand: the list page, the menu labels and the panel values.
// Drawing, clicks and the list logic all take their rows and columns from here.

namespace pixva::layout {

// The list page: one directory row on each screen row.
inline constexpr int kListFirstRow = 3;
inline constexpr int kListLastRow = 23;
inline constexpr int kListMarkColumn = 2;  // the mark indicator before the number
inline constexpr int kListFirstColumn = 3; // number, name and offset; the saved area
inline constexpr int kListLastColumn = 29;
inline constexpr int kListClickLastColumn = 30; // a click up to the frame counts for the row

// The menu labels of the right-hand column.
inline constexpr int kMenuFirstColumn = 65;
inline constexpr int kMenuLastColumn = 79;
inline constexpr int kOptionMarkColumn = kMenuFirstColumn + 1; // the "X" inside "[ ]"

// The values of the resource and image panels, after their labels.
inline constexpr int kValueColumn = 44;
inline constexpr int kValueLastColumn = 63;

// The exit label in the bottom row.
inline constexpr int kExitLabelColumn = 1;
inline constexpr int kExitLabelLastColumn = 17;
inline constexpr int kExitLabelRow = 25;

} // namespace pixva::layout
