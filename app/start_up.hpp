// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The whole interactive run: start-up, main loop, shut-down.

#include "app/app_state.hpp"

namespace pixva {

class Dispatcher;
class MainLoop;
class MouseInterface;
class TextConsole;
class TextScreen;

class InteractiveRun {
  public:
    InteractiveRun(AppState& state, TextScreen& screen, MouseInterface& mouse,
                   Dispatcher& dispatcher, MainLoop& loop);

    /// `arguments[0]` is the program's name; exactly one more names a resource to load.
    void run(int argumentCount, const char* const* arguments);

    void startUp(int argumentCount, const char* const* arguments);
    void shutDown();

  private:
    void loadFromCommandLine(const char* argument);

    AppState& state_;
    TextScreen& screen_;
    TextConsole& console_;
    MouseInterface& mouse_;
    Dispatcher& dispatcher_;
    MainLoop& loop_;
};

} // namespace pixva
