// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The signals that end the program by default, which it catches to clean up first: the
// terminal session gives the terminal back, the file writers remove their hidden temporaries.

#include <csignal>

namespace pixva {

inline constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

} // namespace pixva
