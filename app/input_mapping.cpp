// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/input_mapping.hpp"

#include "app/command_code.hpp"

#include <array>

namespace pixva {

namespace {

constexpr std::int16_t kLeftButtonAlone = 1;
constexpr std::int16_t kMenuFirstColumn = 65;
constexpr std::int16_t kMenuLastColumn = 79;
constexpr std::int16_t kListLastColumn = 30;
constexpr std::int16_t kListFirstRow = 3;
constexpr std::int16_t kListLastRow = 23;

struct LabelRule {
    std::uint16_t key; // 0: raised by the click alone
    std::int16_t row;
    std::uint16_t command;
};

// Rules 1 to 12 in their order of precedence: a key, or a left click on a label's row.
constexpr std::array<LabelRule, 12> kLabelRules{{
    {keys::F1, 2, CmdHelp},
    {keys::F2, 5, CmdNew},
    {keys::F3, 6, CmdLoad},
    {keys::F4, 7, CmdSearch},
    {keys::F5, 8, CmdPalette},
    {keys::F6, 9, CmdPrint},
    {keys::F7, 10, CmdExport},
    {keys::F8, 11, CmdHeader},
    {keys::Enter, 12, CmdShow},
    {0, 16, CmdHiRes},
    {0, 15, CmdLog},
    {0, 17, CmdSort},
}};

struct KeyRule {
    std::uint16_t key;
    std::uint16_t command;
};

// Rules 14 to 20: keys that only a click rule can outrank.
constexpr std::array<KeyRule, 7> kKeyRules{{
    {keys::PageUp, CmdPageUp},
    {keys::PageDown, CmdPageDown},
    {keys::Home, CmdFirstPage},
    {keys::End, CmdLastPage},
    {keys::Up, CmdFocusUp},
    {keys::Down, CmdFocusDown},
    {keys::Space, CmdMark},
}};

} // namespace

bool isExitClick(const PointerSample& pointer) {
    return pointer.column <= 17 && pointer.row == 25 && pointer.buttons == kLeftButtonAlone;
}

std::uint16_t mapInput(std::uint16_t key, const PointerSample& pointer) {
    const bool leftClick = pointer.buttons == kLeftButtonAlone;
    const bool inMenuColumns =
        pointer.column >= kMenuFirstColumn && pointer.column <= kMenuLastColumn;
    for (const LabelRule& rule : kLabelRules) {
        if ((rule.key != 0 && key == rule.key) ||
            (leftClick && inMenuColumns && pointer.row == rule.row))
            return rule.command;
    }
    if (leftClick && pointer.column <= kListLastColumn && pointer.row >= kListFirstRow &&
        pointer.row <= kListLastRow)
        return CmdShowRow;
    for (const KeyRule& rule : kKeyRules) {
        if (key == rule.key)
            return rule.command;
    }
    return CmdNone;
}

} // namespace pixva
