// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test doubles for the console: a device that hands out scripted keys and mouse states and records
// what was presented, and a timer and speaker that record their calls without sleeping.

#include "platform/text_console.hpp"
#include "platform/timer.hpp"
#include "tests/support/screen_text.hpp"

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace pixva::test {

/// Thrown by a poll that would wait for input the script does not have: a test that forgot a key
/// fails instead of hanging.
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("scripted console: no input left") {}
};

class ScriptedConsoleDevice : public ConsoleDevice {
  public:
    /// One scripted input step: a key code or a new mouse state.
    using Step = std::variant<std::uint16_t, MouseState>;

    void pushKey(std::uint16_t code) { script_.emplace_back(code); }
    void pushKeys(std::initializer_list<std::uint16_t> codes);
    /// Each character as a key with its character code in the low byte (no scan code).
    void pushText(std::string_view text);
    void pushMouse(MouseState state) { script_.emplace_back(state); }
    /// The mouse at a cell (column, row from 1) with these buttons down.
    void pushMouseAt(int column, int row, std::uint16_t buttons);
    /// A left click at a cell (column, row from 1): press, then release.
    void pushClick(int column, int row);
    bool scriptEmpty() const { return script_.empty(); }
    std::size_t stepsLeft() const { return script_.size(); }

    /// Keys handed out by one poll: all waiting ones (default) or at most this many.
    void setKeysPerPoll(std::size_t n) { keysPerPoll_ = n; }

    void present(const CellGrid& cells, int cursorColumn, int cursorRow,
                 CursorShape shape) override;
    void invalidate() override { ++invalidations; }
    /// Hands out scripted steps; a mouse state ends the batch so each state is seen once. With an
    /// empty script a waiting poll (timeout -1), or more than idlePollLimit polls in a row,
    /// throw ScriptExhausted.
    bool poll(int timeoutMs, std::deque<std::uint16_t>& keys, MouseState& mouse) override;
    bool enableMouse(bool on) override;

    bool mouseAvailable = true;
    bool mouseEnabled = false;
    int presents = 0;
    int invalidations = 0;
    int polls = 0;
    int idlePollLimit = 100000;
    int idlePolls = 0; // polls in a row that found the script empty
    CellGrid lastCells{};
    int lastCursorColumn = 0;
    int lastCursorRow = 0;
    CursorShape lastShape = CursorShape::Underline;

  private:
    std::deque<Step> script_;
    std::size_t keysPerPoll_ = static_cast<std::size_t>(-1);
};

class FakeTimer : public Timer {
  public:
    void sleepMilliseconds(std::uint16_t milliseconds) override { sleeps.push_back(milliseconds); }
    std::vector<std::uint16_t> sleeps;
};

/// Time stands still unless the test moves it.
class FakeClock : public MonotonicClock {
  public:
    std::uint64_t milliseconds() override { return now; }
    std::uint64_t now = 1000;
};

class FakeSpeaker : public Speaker {
  public:
    struct Call {
        bool on;
        std::uint16_t hertz; // 0 for toneOff
        bool operator==(const Call&) const = default;
    };
    void toneOn(std::uint16_t hertz) override { calls.push_back({true, hertz}); }
    void toneOff() override { calls.push_back({false, 0}); }
    std::vector<Call> calls;
};

/// A console wired to the doubles, for tests that need one.
struct ScriptedConsole {
    ScriptedConsoleDevice device;
    FakeTimer timer;
    FakeSpeaker speaker;
    FakeClock clock;
    TextConsole console{device, timer, speaker};
};

} // namespace pixva::test
