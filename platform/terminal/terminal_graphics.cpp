// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal/terminal_graphics.hpp"

#include "platform/terminal/terminal_description.hpp"

#include <optional>

namespace pixva {

namespace {

// xterm's default largest sixel image.
constexpr int kXtermDefaultSixelSide = 1000;
// The placeholders' image id is a colour of the 256-colour palette.
constexpr int kPlaceholderColours = 256;

std::optional<TerminalGraphics> forcedGraphics(std::string_view name) {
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

TerminalGraphics symbolsFor(const TerminalDescription& terminal) {
    if (terminal.trueColour())
        return TerminalGraphics::SymbolsTrueColor;
    // Screen turns colours its terminal does not have into the nearest of 16, taken from a
    // palette other than the picture's.
    if (terminal.gnuScreen && terminal.terminfoColours < 256)
        return TerminalGraphics::Symbols16;
    return TerminalGraphics::Symbols256;
}

/// For a terminal that did not answer the query.
TerminalGraphics fromVariables(const TerminalDescription& terminal) {
    if (terminal.multiplexer)
        return symbolsFor(terminal);
    if (!terminal.kittyWindowId.empty() || terminal.term == "xterm-kitty")
        return TerminalGraphics::Kitty;
    if (terminal.termProgram == "iTerm.app" || terminal.termProgram == "WezTerm")
        return TerminalGraphics::Iterm2;
    if (terminal.term.find("sixel") != std::string::npos)
        return TerminalGraphics::Sixel;
    return symbolsFor(terminal);
}

} // namespace

TerminalGraphics chooseTerminalGraphics(const TerminalDescription& terminal) {
    if (auto forced = forcedGraphics(terminal.graphicsOverride))
        return *forced;
    const TerminalReplies& replies = terminal.replies;
    if (terminal.tmux && replies.kitty) {
        // The kitty outside answered the query of placeholders, handed past tmux. Its images pass
        // only as placeholder cells of UTF-8 text, only into a pane that is the whole window, and
        // only where tmux leaves the image's colour in those cells as it is.
        if (terminal.tmux->picturesPass() && terminal.utf8() &&
            terminal.tmuxClientColours >= kPlaceholderColours)
            return TerminalGraphics::Kitty;
        return symbolsFor(terminal);
    }
    if (!replies.answered)
        return fromVariables(terminal);
    if (replies.kitty)
        return TerminalGraphics::Kitty;
    if (replies.sixel)
        return TerminalGraphics::Sixel;
    if (!terminal.multiplexer &&
        (replies.version.starts_with("iTerm2") || terminal.termProgram == "iTerm.app"))
        return TerminalGraphics::Iterm2;
    return symbolsFor(terminal);
}

SixelLimits sixelLimits(const TerminalDescription& terminal) {
    const TerminalReplies& replies = terminal.replies;
    SixelLimits limits;
    if (replies.sixelMostWidth > 0) {
        limits.maxWidth = replies.sixelMostWidth;
        limits.maxHeight = replies.sixelMostHeight;
    } else if (replies.sixelWidth > 0) {
        limits.maxWidth = replies.sixelWidth;
        limits.maxHeight = replies.sixelHeight;
    } else if (replies.version.starts_with("XTerm(")) {
        limits.maxWidth = kXtermDefaultSixelSide;
        limits.maxHeight = kXtermDefaultSixelSide;
    }
    if (replies.colourRegisters > 0)
        limits.registers = replies.colourRegisters;
    return limits;
}

bool isPixelGraphics(TerminalGraphics graphics) {
    return graphics == TerminalGraphics::Kitty || graphics == TerminalGraphics::Sixel ||
           graphics == TerminalGraphics::Iterm2;
}

} // namespace pixva
