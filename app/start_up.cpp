// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/start_up.hpp"

#include "app/command_code.hpp"
#include "app/dispatcher.hpp"
#include "app/main_loop.hpp"
#include "resource/archive.hpp"
#include "ui/menu_table.hpp"
#include "ui/mouse_interface.hpp"
#include "ui/screen_colours.hpp"
#include "ui/text_screen.hpp"

#include <cstring>

namespace pixva {

// Carries one interactive session from the first screen to the last: startUp prepares the screen
// and, if asked, loads a resource, then the main loop reads input until it returns, and shutDown
// restores the text screen. The steps share the AppState, so a resource loaded here is already in
// place when the loop starts. The console is taken from the text screen, so both work on the same
// one.
InteractiveRun::InteractiveRun(AppState& state, TextScreen& screen, MouseInterface& mouse,
                               Dispatcher& dispatcher, MainLoop& loop)
    : state_(state), screen_(screen), console_(screen.console()), mouse_(mouse),
      dispatcher_(dispatcher), loop_(loop) {}

void InteractiveRun::run(int argumentCount, const char* const* arguments) {
    startUp(argumentCount, arguments);
    loop_.run();
    shutDown();
}

void InteractiveRun::startUp(int argumentCount, const char* const* arguments) {
    console_.setTextMode3();
    state_.clearDirectory();
    if (argumentCount == 2)
        loadFromCommandLine(arguments[1]);
    screen_.drawMainScreen();
    state_.command = CmdNone;
    dispatcher_.dispatch();
    mouse_.resetMouse();
}

void InteractiveRun::loadFromCommandLine(const char* argument) {
    // A name that does not fit the resource name is refused like a file that cannot be loaded.
    const std::size_t length = std::strlen(argument);
    bool loaded = false;
    if (length <= kResourceNameCapacity) {
        state_.resourceName.assign(argument, length);
        LoadReport report = loadArchive(state_.resourceName);
        // The fault is read before the report is moved into the state below; only a resource that
        // cannot be opened beeps.
        if (report.fault == LoadFault::CannotOpen)
            screen_.failureBeep();
        loaded = state_.holdLoaded(std::move(report));
    }
    // An overlong name and a failed load both end here. The name was stored before the load was
    // tried, so it is cleared again.
    if (!loaded) {
        state_.resourceName.clear();
        screen_.showMessage(MessageCode::NotLoaded, "");
        console_.waitUntilShown(); // a terminal too small at the start must not hide it
        console_.pause(1000);
    }
}

void InteractiveRun::shutDown() {
    console_.setTextColor(colour::kWhite);
    console_.setBackground(colour::kGreen);
    // The exit label stays white on green for one pause before the screen is cleared.
    console_.moveCursor(layout::kExitLabelColumn, layout::kExitLabelRow);
    console_.write(kExitLabel);
    console_.pause(200);
    console_.setTextColor(colour::kLightGrey);
    console_.setBackground(colour::kBlack);
    console_.clearScreen();
    console_.setCursorShape(CursorShape::Underline);
    console_.reinitialise();
    console_.present();
    mouse_.releaseMouse();
}

} // namespace pixva
