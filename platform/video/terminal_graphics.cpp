// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/video/terminal_graphics.hpp"

#include "platform/terminal/terminal_capabilities.hpp"

namespace pixva {

// Settles which kind of graphics to use, from a forced name, the terminal's replies and the
// environment. chooseTerminalGraphics is the fuller decision and falls back on
// detectTerminalGraphics when no reply came outside a multiplexer. Both try the override first and
// end in symbolsFor, so there is always a result.
std::optional<TerminalGraphics> parseTerminalGraphics(std::string_view name) {
    if (name == "kitty")
        return TerminalGraphics::Kitty;
    if (name == "sixel")
        return TerminalGraphics::Sixel;
    if (name == "iterm2")
        return TerminalGraphics::Iterm2;
    if (name == "truecolor" || name == "24bit" || name == "symbols")
        return TerminalGraphics::SymbolsTrueColor;
    if (name == "256")
        return TerminalGraphics::Symbols256;
    return std::nullopt;
}

namespace {

TerminalGraphics symbolsFor(const TerminalEnvironment& env) {
    return saysTrueColour(env.colorTerm) ? TerminalGraphics::SymbolsTrueColor
                                         : TerminalGraphics::Symbols256;
}

} // namespace

TerminalGraphics detectTerminalGraphics(const TerminalEnvironment& env) {
    // An unset or unknown override yields no value, and detection carries on as if it were absent.
    if (auto forced = parseTerminalGraphics(env.graphicsOverride))
        return *forced;
    if (!env.kittyWindowId.empty() || env.term == "xterm-kitty")
        return TerminalGraphics::Kitty;
    if (env.termProgram == "iTerm.app" || env.termProgram == "WezTerm")
        return TerminalGraphics::Iterm2;
    // A substring match, so a TERM such as "xterm-sixel" counts.
    if (env.term.find("sixel") != std::string::npos)
        return TerminalGraphics::Sixel;
    return symbolsFor(env);
}

TerminalGraphics chooseTerminalGraphics(const TerminalEnvironment& env,
                                        const TerminalReplies& replies) {
    if (auto forced = parseTerminalGraphics(env.graphicsOverride))
        return *forced;
    if (!replies.answered)
        // The variables of the terminal outside do not hold inside a multiplexer.
        return replies.multiplexer ? symbolsFor(env) : detectTerminalGraphics(env);
    // Kitty is tested before sixel, so a terminal that reports both gets kitty.
    if (replies.kitty)
        return TerminalGraphics::Kitty;
    if (replies.sixel)
        return TerminalGraphics::Sixel;
    // Inside a multiplexer these names would describe the outer terminal. WezTerm's name is not
    // consulted here: once it has answered, its replies decide.
    if (!replies.multiplexer &&
        (replies.version.starts_with("iTerm2") || env.termProgram == "iTerm.app"))
        return TerminalGraphics::Iterm2;
    return symbolsFor(env);
}

bool isPixelGraphics(TerminalGraphics graphics) {
    return graphics == TerminalGraphics::Kitty || graphics == TerminalGraphics::Sixel ||
           graphics == TerminalGraphics::Iterm2;
}

} // namespace pixva
