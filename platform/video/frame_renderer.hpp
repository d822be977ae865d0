// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The terminal output that shows a frame as a graphics mode filled the monitor: scaled by the
// largest whole factor that fits the window (shrunk where none does), nearest neighbour,
// centred on black. Pixels go through the kitty, sixel or iTerm2 protocol, or as Unicode block
// symbols.

#include "platform/terminal/multiplexer.hpp"
#include "platform/terminal/terminal_area.hpp"
#include "platform/terminal/terminal_graphics.hpp"
#include "platform/video/frame_image.hpp"

#include <string>

namespace pixva {

/// Where the scaled frame goes. The area is every column and every row but the last, which
/// stays free so that the output never scrolls.
struct FrameLayout {
    int cellWidth = 0;
    int cellHeight = 0;
    int columns = 0; // of the area
    int rows = 0;
    int areaWidth = 0; // in pixels; for sixel cut to whole six-pixel bands
    int areaHeight = 0;
    int left = 0; // the scaled frame inside the area, in pixels
    int top = 0;
    int width = 0;
    int height = 0;
};

/// For sixel, the picture's image also fits `limits`: a smaller factor, or shrunk, where the
/// whole area's would not; empty (width 0) where not even a pixel fits.
FrameLayout layoutFrame(std::uint16_t width, std::uint16_t height, TerminalGraphics graphics,
                        const TerminalArea& area, const SixelLimits& limits = {});

/// The area's picture: black, the frame scaled into it; RGBA, areaWidth x areaHeight.
std::vector<std::uint8_t> scaledArea(const FrameImage& frame, const FrameLayout& layout);

/// Escape sequences and symbols for the whole frame, starting with a black screen. A sixel
/// image stays within `limits`; a picture of more colours than its registers has the nearest
/// ones merged. Past tmux, the picture itself goes out wrapped for it to hand on; a kitty image
/// with a virtual placement, shown by placeholder cells that tmux keeps as text.
std::string renderFrame(const FrameImage& frame, TerminalGraphics graphics,
                        const TerminalArea& area, const SixelLimits& limits = {},
                        const GraphicsPassthrough& passthrough = {});

/// The library that renders symbols and pixel protocols when it cannot be loaded, else nullptr.
/// Without it a frame is the black screen alone, or the sixels encoded here.
const char* missingRendererLibrary();

/// What takes the frame off the screen again.
std::string clearFrameSequence(TerminalGraphics graphics,
                               const GraphicsPassthrough& passthrough = {});

} // namespace pixva
