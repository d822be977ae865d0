// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The wait for the user between commands: keys and clicks become command codes.

#include "app/app_state.hpp"

namespace pixva {

class Dispatcher;
class MouseInterface;
class TextConsole;

class MainLoop {
  public:
    MainLoop(AppState& state, TextConsole& console, MouseInterface& mouse, Dispatcher& dispatcher)
        : state_(state), console_(console), mouse_(mouse), dispatcher_(dispatcher) {}

    /// Passes until Alt+X or a left click on the exit label.
    void run();
    /// One pass: keyboard, mouse, exit test, mapping, dispatch. False when the loop ends.
    bool pass();

  private:
    AppState& state_;
    TextConsole& console_;
    MouseInterface& mouse_;
    Dispatcher& dispatcher_;
    bool dispatchedInLastPass_ = false;
};

} // namespace pixva
