// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/scripted_console_device.hpp"

namespace pixva::test {

// Queues keys and mouse states in one script and plays them back through poll in the order they
// were pushed, so a click keeps its place among the keys. Output goes the other way: present keeps
// only the latest cells and cursor, and counts its calls.
void ScriptedConsoleDevice::pushKeys(std::initializer_list<std::uint16_t> codes) {
    for (auto code : codes)
        pushKey(code);
}

void ScriptedConsoleDevice::pushText(std::string_view text) {
    // Without the cast a signed char from 0x80 up would sign-extend: 0xC4 would become key 0xFFC4.
    for (char c : text)
        pushKey(static_cast<std::uint8_t>(c));
}

void ScriptedConsoleDevice::pushMouseAt(int column, int row, std::uint16_t buttons) {
    pushMouse({static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(row), buttons});
}

void ScriptedConsoleDevice::pushClick(int column, int row) {
    pushMouseAt(column, row, 1);
    pushMouseAt(column, row, 0);
}

void ScriptedConsoleDevice::present(const CellGrid& cells, int cursorColumn, int cursorRow,
                                    CursorShape shape) {
    ++presents;
    lastCells = cells;
    lastCursorColumn = cursorColumn;
    lastCursorRow = cursorRow;
    lastShape = shape;
}

bool ScriptedConsoleDevice::poll(int timeoutMs, std::deque<std::uint16_t>& keys,
                                 MouseState& mouse) {
    ++polls;
    if (script_.empty()) {
        // The counter goes up before the comparison: with a limit of 2, the third idle poll in a
        // row throws.
        if (timeoutMs < 0 || ++idlePolls > idlePollLimit)
            throw ScriptExhausted{};
        return false;
    }
    idlePolls = 0;
    std::size_t handed = 0;
    while (!script_.empty() && handed < keysPerPoll_) {
        if (const auto* state = std::get_if<MouseState>(&script_.front())) {
            // Keys are already in this batch, so the mouse state stays at the front for the next
            // poll.
            if (handed > 0)
                break;
            mouse = *state;
            script_.pop_front();
            return true;
        }
        keys.push_back(std::get<std::uint16_t>(script_.front()));
        script_.pop_front();
        ++handed;
    }
    return handed > 0;
}

bool ScriptedConsoleDevice::enableMouse(bool on) {
    mouseEnabled = on && mouseAvailable;
    return mouseEnabled;
}

} // namespace pixva::test
