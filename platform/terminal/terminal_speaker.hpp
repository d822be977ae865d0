// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The speaker, the pause and the clock on a terminal: the bell, with pitch and length on the
// Linux console; real sleeps; the system's monotonic clock.

#include "platform/timer.hpp"

#include <functional>
#include <string_view>

namespace pixva {

class TerminalSpeaker final : public Speaker {
  public:
    /// `send` writes to the terminal; `linuxConsole` enables the bell pitch escapes.
    TerminalSpeaker(std::function<void(std::string_view)> send, bool linuxConsole);
    void toneOn(std::uint16_t hertz) override;
    void toneOff() override;

  private:
    std::function<void(std::string_view)> send_;
    bool linuxConsole_;
    bool on_ = false;
};

class SleepingTimer final : public Timer {
  public:
    /// Sleeps the whole time, also when a signal (a resize) interrupts the sleep.
    void sleepMilliseconds(std::uint16_t milliseconds) override;
};

class SteadyClock final : public MonotonicClock {
  public:
    std::uint64_t milliseconds() override;
};

} // namespace pixva
