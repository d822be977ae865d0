// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the terminal shows a picture, chosen once from its description when the session opens.

#include <string_view>

namespace pixva {

enum class TerminalGraphics {
    Kitty,            // kitty graphics protocol, in pixels
    Sixel,            // DEC sixel, in pixels
    Iterm2,           // iTerm2 inline images, in pixels
    SymbolsTrueColor, // Unicode block symbols in 24-bit colour
    Symbols256,       // Unicode block symbols in the 256-colour palette
    Symbols16,        // Unicode block symbols in the 16 ANSI colours
};

struct TerminalDescription;

/// PIXVA_GRAPHICS first. Inside tmux, a kitty that answered the query of placeholders only
/// where pictures may pass and the text is UTF-8, else symbols. Then what the terminal answered:
/// kitty, sixel, iTerm2 by its version or TERM_PROGRAM. A terminal that did not answer is judged by
/// its variables: kitty, iTerm2 and WezTerm, sixel in TERM; inside a multiplexer the outer
/// terminal's variables do not hold, and only what it answers for itself counts. Else symbols, in
/// true colour when COLORTERM says so; inside GNU screen in the 16 ANSI colours where its TERM has
/// fewer than 256.
TerminalGraphics chooseTerminalGraphics(const TerminalDescription& terminal);

bool isPixelGraphics(TerminalGraphics graphics);

/// What a sixel image may be: at most maxWidth x maxHeight pixels (0: no limit known) and
/// `registers` colours.
struct SixelLimits {
    int maxWidth = 0;
    int maxHeight = 0;
    int registers = 256;
};

/// From the terminal's XTSMGRAPHICS answers: the size at most where told, else the size now.
/// An xterm (by XTVERSION) that tells neither takes its default of 1000 x 1000; other terminals
/// are not limited. Registers as told, 256 where not.
SixelLimits sixelLimits(const TerminalDescription& terminal);

} // namespace pixva
