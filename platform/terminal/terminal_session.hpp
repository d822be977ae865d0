// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The terminal for the interactive program: raw keyboard, the program's own screen, and the
// terminal given back as it was however the program ends (return, exit, SIGINT, SIGTERM,
// SIGHUP, SIGQUIT).

#include "platform/terminal/terminal_description.hpp"
#include "platform/terminal/terminal_device.hpp"
#include "platform/terminal/terminal_speaker.hpp"

#include <functional>
#include <memory>
#include <string>

namespace pixva {

class TerminalSession {
  public:
    /// Takes over standard input and output. nullptr, with a one-line reason, when either is no
    /// terminal or the terminal cannot be set up. One session at a time.
    static std::unique_ptr<TerminalSession> open(std::string& reason);
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    TerminalDevice& device() { return *device_; }
    Timer& timer() { return timer_; }
    Speaker& speaker() { return *speaker_; }
    /// The terminal as found when the session opened, its answers and graphics included.
    const TerminalDescription& description() const { return description_; }

    /// Gives the terminal back: mouse reporting off, colours reset, cursor visible, the user's
    /// screen again, line mode. Safe to call more than once.
    void restore();

  private:
    TerminalSession() = default;

    std::unique_ptr<TerminalDevice> device_;
    std::unique_ptr<TerminalSpeaker> speaker_;
    SleepingTimer timer_;
    TerminalDescription description_;
    int resizeRead_ = -1;
    int resizeWrite_ = -1;
};

/// For the entry function: runs `program` in a terminal session and returns its status; when
/// there is no terminal, says so in one line on stderr and returns 1.
int runInTerminal(const std::function<int(TerminalSession&)>& program);

} // namespace pixva
