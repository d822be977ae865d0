// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the terminal shows instead of the screen while it is too small for it.

#include <string>

namespace pixva {

/// The notice in CP437 for a terminal of `columns` x `rows` cells.
std::string tooSmallNotice(int columns, int rows);

} // namespace pixva
