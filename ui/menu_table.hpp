// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command numbers and the menu labels that raise them: what the main screen draws, what a
// click on a label row selects and what a running command lights up.

#include "ui/screen_layout.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace pixva {

enum CommandCode : std::uint16_t {
    CmdNone = 0,
    CmdHelp = 1,
    CmdNew = 2,
    CmdLoad = 3,
    CmdSearch = 4,
    CmdPalette = 5,
    CmdPrint = 6,
    CmdExport = 7,
    CmdHeader = 8,
    CmdShow = 9,
    CmdHiRes = 10,
    CmdLog = 11,
    CmdSort = 12,
    CmdMark = 13,
    CmdPageUp = 20,
    CmdPageDown = 21,
    CmdFirstPage = 22,
    CmdLastPage = 23,
    CmdFocusUp = 24,
    CmdFocusDown = 25,
    CmdShowRow = 26,
    CmdAnimation = 27,
};

/// One label of the menu column, from layout::kMenuFirstColumn.
struct MenuItem {
    CommandCode command;
    int row;
    std::string_view label;
    /// Written in the pressed colours while the command runs; empty for the option boxes,
    /// which show their state instead.
    std::string_view pressedLabel;
};

inline constexpr std::array<MenuItem, 12> kMenu{{
    {CmdHelp, 2, "F1 - Hilfe     ", "F1 - Hilfe     "},
    {CmdNew, 5, "F2 - Neu       ", "F2 - Neu       "},
    {CmdLoad, 6, "F3 - Laden     ", "F3 - Laden     "},
    {CmdSearch, 7, "F4 - Suchen    ", "F4 - Suchen    "},
    {CmdPalette, 8, "F5 - Palette   ", "F5 - Palette   "},
    {CmdPrint, 9, "F6 - Drucken   ", "F6 - Drucken   "},
    {CmdExport, 10, "F7 - Export    ", "F7 - Export    "},
    {CmdHeader, 11, "F8 - C-Header  ", "F8 - C-Header  "},
    {CmdShow, 12, "RET- Anzeigen  ", "RET- Bearbeiten"},
    {CmdLog, 15, "[ ] Log-Datei  ", ""},
    {CmdHiRes, 16, "[ ] HiRes      ", ""},
    {CmdSort, 17, "[ ] Sort.-Name ", ""},
}};

constexpr bool labelsFillTheMenuColumn() {
    constexpr auto width =
        static_cast<std::size_t>(layout::kMenuLastColumn - layout::kMenuFirstColumn + 1);
    for (const MenuItem& item : kMenu) {
        if (item.label.size() != width ||
            (!item.pressedLabel.empty() && item.pressedLabel.size() != width))
            return false;
    }
    return true;
}
static_assert(labelsFillTheMenuColumn(), "a pressed label must cover the whole label");

/// The menu entry of a command that has one.
consteval const MenuItem& menuItem(CommandCode command) {
    for (const MenuItem& item : kMenu) {
        if (item.command == command)
            return item;
    }
    throw "command without a menu label";
}

/// The command whose label stands on `row`; CmdNone for a row without one.
constexpr CommandCode menuCommandAt(int row) {
    for (const MenuItem& item : kMenu) {
        if (item.row == row)
            return item.command;
    }
    return CmdNone;
}

inline constexpr std::string_view kExitLabel = " Beenden: ALT+X ";

} // namespace pixva
