// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fatal error report and the beep.

#include "platform/text_console.hpp"

#include <cstdint>
#include <functional>
#include <string_view>

namespace pixva {

class ErrorReporter {
  public:
    static constexpr std::uint16_t kFileNotLoaded = 0;
    static constexpr std::uint16_t kOutOfMemory = 1;
    static constexpr std::uint16_t kVesaModeMissing = 3;

    /// `exitProgram` ends the program with the given status after the terminal is given back.
    ErrorReporter(TextConsole& console, std::function<void(int)> exitProgram);

    /// Reports kind 0, 1 or 3 with `name`, beeps, waits for a key and ends the program with a
    /// non-zero status.
    [[noreturn]] void fatalError(std::uint16_t kind, std::string_view name);
    /// A tone of `hertz` for `milliseconds`; returns when it has ended.
    void beep(std::uint16_t hertz, std::uint16_t milliseconds);

  private:
    TextConsole& console_;
    std::function<void(int)> exitProgram_;
};

} // namespace pixva
