// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_loop.hpp"

#include "app/command_code.hpp"
#include "app/dispatcher.hpp"
#include "app/input_mapping.hpp"
#include "platform/text_console.hpp"
#include "ui/mouse_interface.hpp"

namespace pixva {

void MainLoop::run() {
    bool firstPass = true;
    for (;;) {
        // A pass that ran no command would only repeat itself until new input arrives: wait for
        // the terminal instead of spinning, or until a held button's command is due again. The
        // wait itself returns at once for a queued key; a separate check before it would take
        // in a mouse report that arrived just now and then block on it unseen.
        if (!firstPass && !dispatchedInLastPass_)
            console_.waitForInput(repeat_.waitMs(clock_.milliseconds()));
        firstPass = false;
        if (!pass())
            return;
    }
}

bool MainLoop::pass() {
    dispatchedInLastPass_ = false;
    state_.key = console_.peekKey();
    if (console_.keyAvailable())
        state_.key = console_.readKey();

    state_.pointerColumn = static_cast<std::int16_t>(mouse_.mouseColumn());
    state_.pointerRow = static_cast<std::int16_t>(mouse_.mouseRow());
    state_.pointerButtons = static_cast<std::int16_t>(mouse_.mouseButtons());
    PointerSample pointer{state_.pointerColumn, state_.pointerRow, state_.pointerButtons};
    if (isExitClick(pointer))
        return false;
    const std::uint32_t presses = mouse_.pressCount();
    const bool pressed = presses != pressesSeen_;
    pressesSeen_ = presses;
    // Between the press and the repeats a held button is no click.
    if (!repeat_.due(pressed, pointer.buttons != 0, clock_.milliseconds()))
        pointer.buttons = 0;

    const CommandCode command = mapInput(state_.key, pointer);
    if (command != CmdNone)
        state_.command = command;
    if (state_.command != CmdNone) {
        dispatcher_.dispatch();
        dispatchedInLastPass_ = true;
    }
    return state_.key != keys::AltX;
}

} // namespace pixva
