// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fixed pauses, the time since an arbitrary start, and the speaker tone.

#include <cstdint>

namespace pixva {

class Timer {
  public:
    virtual ~Timer() = default;
    virtual void sleepMilliseconds(std::uint16_t milliseconds) = 0;
};

/// Milliseconds on a clock that never goes back; only differences mean something.
class MonotonicClock {
  public:
    virtual ~MonotonicClock() = default;
    virtual std::uint64_t milliseconds() = 0;
};

class Speaker {
  public:
    virtual ~Speaker() = default;
    virtual void toneOn(std::uint16_t hertz) = 0;
    virtual void toneOff() = 0;
};

} // namespace pixva
