// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// When a held mouse button raises its command again: at the press, once more after a delay,
// then at a steady rate, as a keyboard repeats a held key. A click of a hand's usual length
// raises its command once.

#include <cstdint>

namespace pixva {

class ClickRepeat {
  public:
    static constexpr std::uint64_t kDelayMs = 500;
    static constexpr std::uint64_t kIntervalMs = 200;

    /// `pressed`: a press came since the last pass; `held`: a button is down now. True when the
    /// click raises its command in this pass.
    bool due(bool pressed, bool held, std::uint64_t nowMs) {
        if (!held) {
            holding_ = false;
            return false;
        }
        if (pressed || !holding_) {
            holding_ = true;
            nextMs_ = nowMs + kDelayMs;
            return true;
        }
        if (nowMs < nextMs_)
            return false;
        nextMs_ = nowMs + kIntervalMs;
        return true;
    }

    /// How long the loop may wait for input before the next repeat is due; -1: no repeat due.
    int waitMs(std::uint64_t nowMs) const {
        if (!holding_)
            return -1;
        return nowMs >= nextMs_ ? 0 : static_cast<int>(nextMs_ - nowMs);
    }

  private:
    bool holding_ = false;
    std::uint64_t nextMs_ = 0;
};

} // namespace pixva
