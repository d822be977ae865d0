// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/video/terminal_graphics.hpp"

#include "platform/terminal/terminal_capabilities.hpp"

namespace pixva {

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

TerminalGraphics detectTerminalGraphics(const TerminalEnvironment& env) {
    if (auto forced = parseTerminalGraphics(env.graphicsOverride))
        return *forced;
    if (!env.kittyWindowId.empty() || env.term == "xterm-kitty")
        return TerminalGraphics::Kitty;
    if (env.termProgram == "iTerm.app" || env.termProgram == "WezTerm")
        return TerminalGraphics::Iterm2;
    if (env.term.find("sixel") != std::string::npos)
        return TerminalGraphics::Sixel;
    if (saysTrueColour(env.colorTerm))
        return TerminalGraphics::SymbolsTrueColor;
    return TerminalGraphics::Symbols256;
}

bool isPixelGraphics(TerminalGraphics graphics) {
    return graphics == TerminalGraphics::Kitty || graphics == TerminalGraphics::Sixel ||
           graphics == TerminalGraphics::Iterm2;
}

} // namespace pixva
