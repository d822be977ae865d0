// SPDX-License-Identifier: GPL-3.0-or-later
// Precedence of the mapping rules: (key, mouse) -> command code.
#include "app/command_code.hpp"
#include "app/input_mapping.hpp"

#include <gtest/gtest.h>

namespace pixva {
namespace {

// Checks two pure decisions about input: which command a key and a pointer sample raise together,
// and whether a click means leaving the program. The first table goes from keys alone through
// clicks alone and near misses to pairs where key and click compete. Leaving is not a command
// here: Alt+X maps to CmdNone, and the exit label has its own test function.
constexpr std::int16_t kLeft = 1;
constexpr std::int16_t kRight = 2;

// One input pair with its result. Pointer samples are written as column, row, buttons, and a key
// of 0 in the click rows stands for no key pressed.
struct MappingCase {
    const char* what;
    std::uint16_t key;
    PointerSample pointer;
    CommandCode expected;
};

// A key and the label for the same command belong to one rule, and the rules are tried in a fixed
// order. The F1 click therefore beats the F2 key, and the F1 key beats the F2 click. Enter comes
// before the HiRes box, which comes before Page Down, and a list click comes before Space, Up and
// the letter A. Moving a rule changes which of two inputs in one pass is lost.
TEST(InputMappingTest, FirstMatchingRuleWins) {
    // The near misses fix the edges: labels react from column 65 to 79, the list up to column 30
    // in rows 3 to 23. The buttons must equal the left one exactly, so left and right together, 1
    // | 2 = 3, raise nothing. A click that matches no region leaves the key in force.
    const MappingCase cases[] = {
        {"F1", keys::F1, {}, CmdHelp},
        {"F2", keys::F2, {}, CmdNew},
        {"F3", keys::F3, {}, CmdLoad},
        {"F4", keys::F4, {}, CmdSearch},
        {"F5", keys::F5, {}, CmdPalette},
        {"F6", keys::F6, {}, CmdPrint},
        {"F7", keys::F7, {}, CmdExport},
        {"F8", keys::F8, {}, CmdHeader},
        {"Enter", keys::Enter, {}, CmdShow},
        {"Page Up", keys::PageUp, {}, CmdPageUp},
        {"Page Down", keys::PageDown, {}, CmdPageDown},
        {"Home", keys::Home, {}, CmdFirstPage},
        {"End", keys::End, {}, CmdLastPage},
        {"Up", keys::Up, {}, CmdFocusUp},
        {"Down", keys::Down, {}, CmdFocusDown},
        {"Space", keys::Space, {}, CmdMark},
        {"Alt+X raises nothing", keys::AltX, {}, CmdNone},
        {"Escape", keys::Escape, {}, CmdNone},
        {"a letter", keys::characterKey('b'), {}, CmdNone},
        {"A for Animation", keys::characterKey('a'), {}, CmdAnimation},
        {"Shift+A", keys::characterKey('A'), {}, CmdAnimation},
        {"Alt+A", keys::altKey('a'), {}, CmdNone},
        {"A under a click on a list row", keys::characterKey('a'), {3, 5, 1}, CmdShowRow},
        {"Enter from the keypad", 0xE00D, {}, CmdNone},
        {"Space with another scan code", 0x0020, {}, CmdNone},
        {"peeked zero key", 0xFFFF, {}, CmdNone},

        {"click F1 label", 0, {65, 2, kLeft}, CmdHelp},
        {"click F2 label", 0, {79, 5, kLeft}, CmdNew},
        {"click F3 label", 0, {70, 6, kLeft}, CmdLoad},
        {"click F4 label", 0, {70, 7, kLeft}, CmdSearch},
        {"click F5 label", 0, {70, 8, kLeft}, CmdPalette},
        {"click F6 label", 0, {70, 9, kLeft}, CmdPrint},
        {"click F7 label", 0, {70, 10, kLeft}, CmdExport},
        {"click F8 label", 0, {70, 11, kLeft}, CmdHeader},
        {"click RET label", 0, {70, 12, kLeft}, CmdShow},
        {"click Log box", 0, {66, 15, kLeft}, CmdLog},
        {"click HiRes box", 0, {66, 16, kLeft}, CmdHiRes},
        {"click Sort box", 0, {66, 17, kLeft}, CmdSort},
        {"click list row 3 at column 30", 0, {30, 3, kLeft}, CmdShowRow},
        {"click list row 23 at column 1", 0, {1, 23, kLeft}, CmdShowRow},

        {"click at column 80 of a label", 0, {80, 5, kLeft}, CmdNone},
        {"click at column 64 of a label", 0, {64, 5, kLeft}, CmdNone},
        {"click on menu row 3", 0, {70, 3, kLeft}, CmdNone},
        {"click on menu row 4", 0, {70, 4, kLeft}, CmdNone},
        {"click on menu row 13", 0, {70, 13, kLeft}, CmdNone},
        {"click on menu row 14", 0, {70, 14, kLeft}, CmdNone},
        {"click on menu row 18", 0, {70, 18, kLeft}, CmdNone},
        {"click at column 31", 0, {31, 10, kLeft}, CmdNone},
        {"click on list row 2", 0, {10, 2, kLeft}, CmdNone},
        {"click on list row 24", 0, {10, 24, kLeft}, CmdNone},
        {"right button on a label", 0, {70, 5, kRight}, CmdNone},
        {"left and right together on a label", 0, {70, 5, kLeft | kRight}, CmdNone},
        {"middle button on the list", 0, {10, 5, 4}, CmdNone},
        {"no button on a label", 0, {70, 5, 0}, CmdNone},

        {"click F1 wins over key F2", keys::F2, {70, 2, kLeft}, CmdHelp},
        {"key F1 wins over click F2", keys::F1, {70, 5, kLeft}, CmdHelp},
        {"key F8 wins over click on the list", keys::F8, {10, 5, kLeft}, CmdHeader},
        {"Enter wins over the HiRes click", keys::Enter, {66, 16, kLeft}, CmdShow},
        {"HiRes click wins over key Page Down", keys::PageDown, {66, 16, kLeft}, CmdHiRes},
        {"list click wins over Space", keys::Space, {10, 5, kLeft}, CmdShowRow},
        {"list click wins over Up", keys::Up, {10, 5, kLeft}, CmdShowRow},
        {"right click leaves the key", keys::Down, {10, 5, kRight}, CmdFocusDown},
        {"key with a click outside every region", keys::Home, {50, 12, kLeft}, CmdFirstPage},
    };
    for (const MappingCase& c : cases)
        EXPECT_EQ(mapInput(c.key, c.pointer), c.expected) << c.what;
}

TEST(InputMappingTest, ExitClickIsTheLeftButtonAloneOnTheExitLabel) {
    // The exit label covers columns 1 to 17 of row 25. Column 18 and row 24 lie just outside, and
    // a second button held along with the left one cancels the exit.
    const struct {
        PointerSample pointer;
        bool exits;
    } cases[] = {
        {{1, 25, kLeft}, true},  {{17, 25, kLeft}, true},  {{18, 25, kLeft}, false},
        {{1, 24, kLeft}, false}, {{5, 25, kRight}, false}, {{5, 25, kLeft | kRight}, false},
        {{5, 25, 0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isExitClick(c.pointer), c.exits)
            << c.pointer.column << "," << c.pointer.row << " buttons " << c.pointer.buttons;
}

} // namespace
} // namespace pixva
