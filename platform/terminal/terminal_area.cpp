// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal/terminal_area.hpp"

#include <sys/ioctl.h>

namespace pixva {

// Asks the terminal driver for the window size; a failed call or a zero cell count leaves the
// defaults of TerminalArea, pixel sizes included.
TerminalArea queryTerminalArea(int fd) {
    TerminalArea area;
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
        return area;
    area.columns = size.ws_col;
    area.rows = size.ws_row;
    area.widthPixels = size.ws_xpixel;
    area.heightPixels = size.ws_ypixel;
    return area;
}

} // namespace pixva
