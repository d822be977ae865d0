// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a terminal can show a picture, and how large its drawing area is.

#include "platform/terminal/terminal_query.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace pixva {

enum class TerminalGraphics {
    Kitty,            // kitty graphics protocol, in pixels
    Sixel,            // DEC sixel, in pixels
    Iterm2,           // iTerm2 inline images, in pixels
    SymbolsTrueColor, // Unicode block symbols in 24-bit colour
    Symbols256,       // Unicode block symbols in the 256-colour palette
};

/// The environment variables that tell the terminal's abilities, as the composition root read
/// them (empty when unset).
struct TerminalEnvironment {
    std::string term;             // TERM
    std::string termProgram;      // TERM_PROGRAM
    std::string kittyWindowId;    // KITTY_WINDOW_ID
    std::string colorTerm;        // COLORTERM
    std::string graphicsOverride; // PIXVA_GRAPHICS: kitty, sixel, iterm2, truecolor, 256
};

/// PIXVA_GRAPHICS first; then kitty, iTerm2 and WezTerm, sixel in TERM; else symbols, in true
/// colour when COLORTERM says so. For a terminal that did not answer.
TerminalGraphics detectTerminalGraphics(const TerminalEnvironment& env);
/// PIXVA_GRAPHICS first; then what the terminal answered: kitty, sixel, iTerm2, else symbols.
/// Inside a multiplexer only what it shows itself (sixel) or symbols.
TerminalGraphics chooseTerminalGraphics(const TerminalEnvironment& env,
                                        const TerminalReplies& replies);
std::optional<TerminalGraphics> parseTerminalGraphics(std::string_view name);
bool isPixelGraphics(TerminalGraphics graphics);

} // namespace pixva
