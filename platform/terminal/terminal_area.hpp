// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How large the terminal's window is, in cells and, where it tells them, in pixels.

namespace pixva {

/// Cells of the terminal and its size in pixels (0 when unknown).
struct TerminalArea {
    int columns = 80;
    int rows = 25;
    int widthPixels = 0;
    int heightPixels = 0;
};

/// The window size of the terminal on `fd`; 80 x 25 without pixels when it cannot be asked.
TerminalArea queryTerminalArea(int fd);

} // namespace pixva
