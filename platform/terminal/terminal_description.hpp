// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Everything the program knows about its terminal, found once when the terminal session opens:
// the environment, the locale, terminfo, the answers to the start-up query and, from all of
// them, the way pictures are shown. The rest of the program is handed this description and
// only formats.

#include "platform/cp437.hpp"
#include "platform/terminal/multiplexer.hpp"
#include "platform/terminal/terminal_graphics.hpp"
#include "platform/terminal/terminal_query.hpp"

#include <optional>
#include <string>

namespace pixva {

// Every member has an initializer, so that a description can be written with designated
// initializers that name only what matters.
struct TerminalDescription {
    // The environment, each variable read once (empty when unset).
    std::string term{};             // TERM
    std::string colorTerm{};        // COLORTERM
    std::string termProgram{};      // TERM_PROGRAM
    std::string kittyWindowId{};    // KITTY_WINDOW_ID
    std::string graphicsOverride{}; // PIXVA_GRAPHICS: kitty, sixel, iterm2, truecolor, 256
    bool multiplexer = false;       // tmux or screen in between, by TERM, TMUX or STY
    // The locale's character set (nl_langinfo CODESET): the screen's glyphs go out in it, and
    // what it lacks as line drawing or ASCII.
    std::string codeset = "UTF-8";

    // What terminfo says, and what the Linux console lacks.
    bool brightColours = true;               // SGR 90-97; otherwise bold for the bright foregrounds
    bool mouse = true;                       // mouse reports by escape sequences
    std::string enterScreen = "\x1b[?1049h"; // alternate screen
    std::string leaveScreen = "\x1b[?1049l";
    std::string hideCursor = "\x1b[?25l";
    std::string showCursor = "\x1b[?25h";
    std::string underlineCursor = "\x1b[3 q"; // empty where the terminal has no such escape
    std::string defaultCursor = "\x1b[0 q";
    // xterm's "meta sends escape", saved and set: Alt+X arrives as ESC x, not as an eight-bit
    // character that UTF-8 turns into a letter. Given back with the saved value.
    std::string enterMetaEscape = "\x1b[?1036s\x1b[?1036h";
    std::string leaveMetaEscape = "\x1b[?1036r";
    std::string enterLineDrawing{}; // empty: plain ASCII line drawing
    std::string leaveLineDrawing{};
    std::string lineDrawingMap{}; // terminfo acsc: pairs of VT100 character and terminal character

    // The multiplexer in between, by what it tells of itself and of the terminal outside.
    bool gnuScreen = false;           // STY, or TERM screen outside tmux: no 24-bit colours
    int terminfoColours = 0;          // TERM's terminfo colours; 0 when not known
    std::string tmuxPane{};           // TMUX_PANE
    std::optional<TmuxReport> tmux{}; // what tmux reported; nothing outside tmux or unasked
    // Terminfo's colours of the TERM of tmux's client; 0 when not known. tmux turns a colour of
    // the 256 into one of 16 or 8 for a client with fewer.
    int tmuxClientColours = 0;

    // What the terminal answered to the start-up query.
    TerminalReplies replies{};
    // How pictures are shown, chosen from all of the above.
    TerminalGraphics graphics = TerminalGraphics::Symbols256;

    /// COLORTERM says 24-bit colours: the exact VGA palette on the text screen, pictures of
    /// symbols in true colour.
    /// Not inside GNU screen, which passes no 24-bit colours on, whatever the terminal outside
    /// has set.
    bool trueColour() const {
        return !gnuScreen && (colorTerm == "truecolor" || colorTerm == "24bit");
    }
    /// The start-up query goes past tmux to the terminal outside, which may show pictures.
    bool asksPastTmux() const { return tmux && tmux->picturesPass(); }
    /// Pictures go past tmux to the terminal outside.
    GraphicsPassthrough graphicsPassthrough() const {
        if (!asksPastTmux() || !isPixelGraphics(graphics))
            return {};
        return {.tmux = true, .top = tmux->top};
    }
    /// The Linux console: bell pitch and length escapes, no cursor shape escape, mouse through
    /// gpm rather than escape sequences.
    bool linuxConsole() const { return term == "linux"; }
    /// The terminal sends and shows UTF-8.
    bool utf8() const { return isUtf8Codeset(codeset); }
};

/// The environment, `codeset` as the locale says, and terminfo for `outputFd`; the replies and
/// the graphics are the session's to fill in once the terminal has been asked.
TerminalDescription describeTerminal(int outputFd, std::string codeset);

/// The start-up query: past tmux to the terminal outside where pictures may pass, so that
/// the outside terminal answers rather than tmux.
std::string startupQuery(const TerminalDescription& terminal);

/// The character set of the user's locale (LC_ALL, LC_CTYPE, LANG); ASCII's name when the
/// locale cannot be had.
std::string localeCodeset();
/// True when that character set is UTF-8.
bool localeIsUtf8();

} // namespace pixva
