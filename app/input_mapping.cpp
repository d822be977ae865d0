// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/input_mapping.hpp"

#include "app/command_code.hpp"

#include <array>

namespace pixva {

namespace {

constexpr std::int16_t kLeftButtonAlone = 1;

struct LabelRule {
    std::uint16_t key; // 0: raised by a click on the command's label alone
    CommandCode command;
};

// Rules 1 to 12 in their order of precedence: a key, or a left click on the command's label.
constexpr std::array<LabelRule, 12> kLabelRules{{
    {keys::F1, CmdHelp},
    {keys::F2, CmdNew},
    {keys::F3, CmdLoad},
    {keys::F4, CmdSearch},
    {keys::F5, CmdPalette},
    {keys::F6, CmdPrint},
    {keys::F7, CmdExport},
    {keys::F8, CmdHeader},
    {keys::Enter, CmdShow},
    {0, CmdHiRes},
    {0, CmdLog},
    {0, CmdSort},
}};

struct KeyRule {
    std::uint16_t key;
    CommandCode command;
};

// Rules 14 to 20, then the animation: keys that only a click rule can outrank.
constexpr std::array<KeyRule, 9> kKeyRules{{
    {keys::PageUp, CmdPageUp},
    {keys::PageDown, CmdPageDown},
    {keys::Home, CmdFirstPage},
    {keys::End, CmdLastPage},
    {keys::Up, CmdFocusUp},
    {keys::Down, CmdFocusDown},
    {keys::Space, CmdMark},
    {keys::LetterA, CmdAnimation},
    {keys::CapitalA, CmdAnimation},
}};

} // namespace

bool isExitClick(const PointerSample& pointer) {
    return pointer.column <= layout::kExitLabelLastColumn && pointer.row == layout::kExitLabelRow &&
           pointer.buttons == kLeftButtonAlone;
}

CommandCode mapInput(std::uint16_t key, const PointerSample& pointer) {
    const bool leftClick = pointer.buttons == kLeftButtonAlone;
    const bool inMenuColumns =
        pointer.column >= layout::kMenuFirstColumn && pointer.column <= layout::kMenuLastColumn;
    const CommandCode clicked = leftClick && inMenuColumns ? menuCommandAt(pointer.row) : CmdNone;
    for (const LabelRule& rule : kLabelRules) {
        if ((rule.key != 0 && key == rule.key) || (clicked != CmdNone && clicked == rule.command))
            return rule.command;
    }
    if (leftClick && pointer.column <= layout::kListClickLastColumn &&
        pointer.row >= layout::kListFirstRow && pointer.row <= layout::kListLastRow)
        return CmdShowRow;
    for (const KeyRule& rule : kKeyRules) {
        if (key == rule.key)
            return rule.command;
    }
    return CmdNone;
}

} // namespace pixva
