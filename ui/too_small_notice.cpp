// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/too_small_notice.hpp"

#include "platform/cp437_literal.hpp"
#include "platform/text_console.hpp"

namespace pixva {

// Builds the notice from the actual and the required size. Only the last piece needs the CP437
// conversion; the others are ASCII, which CP437 encodes identically.
std::string tooSmallNotice(int columns, int rows) {
    return "Terminal zu klein (" + std::to_string(columns) + " x " + std::to_string(rows) +
           "): bitte auf mindestens " + std::to_string(kScreenColumns) + " x " +
           std::to_string(kMinimumTerminalRows) +
           std::string{" Zeichen vergrößern. Alt+X beendet."_cp437};
}

} // namespace pixva
