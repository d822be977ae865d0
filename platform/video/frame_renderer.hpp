// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The terminal output that shows a frame: pixels through the kitty, sixel or iTerm2 protocol,
// or Unicode block symbols, drawn from the top left corner of the terminal.

#include "platform/video/frame_image.hpp"
#include "platform/video/terminal_graphics.hpp"

#include <string>

namespace pixva {

/// Where and how large the frame goes, in cells and in the pixels of one cell.
struct FrameLayout {
    int columns = 0;
    int rows = 0;
    int cellWidth = 0;
    int cellHeight = 0;
    /// Pixels only: the frame keeps its own size and is padded with colour 0 up to whole cells.
    bool ownSize = false;
};

/// Pixels: the frame's own size where the terminal has room, else scaled down keeping the
/// aspect ratio. Symbols: as large as the terminal allows, keeping the aspect ratio. The last
/// row stays free so that the output never scrolls.
FrameLayout layoutFrame(std::uint16_t width, std::uint16_t height, TerminalGraphics graphics,
                        const TerminalArea& area);

/// Escape sequences and symbols for the whole frame, starting with a clear screen.
std::string renderFrame(const FrameImage& frame, TerminalGraphics graphics,
                        const TerminalArea& area);

/// What takes the frame off the screen again.
std::string clearFrameSequence(TerminalGraphics graphics);

} // namespace pixva
