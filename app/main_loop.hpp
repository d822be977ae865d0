// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The wait for the user between commands: keys and clicks become command codes.

#include "app/app_state.hpp"
#include "app/click_repeat.hpp"
#include "platform/timer.hpp"

namespace pixva {

class Dispatcher;
class MouseInterface;
class TextConsole;

class MainLoop {
  public:
    /// `clock` times the repeat of a held mouse button.
    MainLoop(AppState& state, TextConsole& console, MouseInterface& mouse, Dispatcher& dispatcher,
             MonotonicClock& clock)
        : state_(state), console_(console), mouse_(mouse), dispatcher_(dispatcher), clock_(clock) {}

    /// Passes until Alt+X or a left click on the exit label.
    void run();
    /// One pass: keyboard, mouse, exit test, mapping, dispatch. False when the loop ends.
    bool pass();

  private:
    AppState& state_;
    TextConsole& console_;
    MouseInterface& mouse_;
    Dispatcher& dispatcher_;
    MonotonicClock& clock_;
    ClickRepeat repeat_;
    std::uint32_t pressesSeen_ = 0;
    bool dispatchedInLastPass_ = false;
};

} // namespace pixva
