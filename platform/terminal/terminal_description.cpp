// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal/terminal_description.hpp"

#include <algorithm>
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>

// terminfo last: its header defines macros with common names.
#include <curses.h>
#include <term.h>

namespace pixva {

namespace {

// tmux answers in a few milliseconds; a server that hangs must not hold up the start.
constexpr std::chrono::milliseconds kTmuxTimeout{300};

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

/// A terminfo string, or `fallback` where the entry has none.
std::string capability(const char* name, std::string fallback) {
    char* value = tigetstr(const_cast<char*>(name));
    if (value == nullptr || value == reinterpret_cast<char*>(-1))
        return fallback;
    return value;
}

/// The colours of the terminfo entry set up last; 0 where it tells none.
int entryColours() {
    return std::max(tigetnum(const_cast<char*>("colors")), 0);
}

/// Terminfo's colours of `term`; 0 where it has no entry.
int terminfoColoursOf(const std::string& term, int outputFd) {
    int error = 0;
    if (term.empty() || setupterm(term.c_str(), outputFd, &error) != OK)
        return 0;
    const int colours = entryColours();
    del_curterm(cur_term);
    return colours;
}

} // namespace

std::string localeCodeset() {
    const locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr))
        return "ANSI_X3.4-1968";
    std::string codeset = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
    return codeset;
}

bool localeIsUtf8() {
    return isUtf8Codeset(localeCodeset());
}

TerminalDescription describeTerminal(int outputFd, std::string codeset) {
    TerminalDescription terminal;
    terminal.term = environmentValue("TERM");
    terminal.colorTerm = environmentValue("COLORTERM");
    terminal.termProgram = environmentValue("TERM_PROGRAM");
    terminal.kittyWindowId = environmentValue("KITTY_WINDOW_ID");
    terminal.graphicsOverride = environmentValue("PIXVA_GRAPHICS");
    terminal.multiplexer =
        insideMultiplexer(terminal.term, environmentValue("TMUX"), environmentValue("STY"));
    terminal.codeset = std::move(codeset);
    const std::string tmux = environmentValue("TMUX");
    terminal.gnuScreen =
        !environmentValue("STY").empty() || (tmux.empty() && terminal.term.starts_with("screen"));
    terminal.tmuxPane = environmentValue("TMUX_PANE");
    if (!tmux.empty())
        terminal.tmux = askTmux(terminal.tmuxPane, kTmuxTimeout);
    if (terminal.gnuScreen) {
        // Screen keeps xterm's modes to itself: Alt+X in an xterm outside would still arrive as
        // an eight-bit character. The mode goes past screen to the terminal that reads the keys.
        terminal.enterMetaEscape = wrapForScreen(terminal.enterMetaEscape);
        terminal.leaveMetaEscape = wrapForScreen(terminal.leaveMetaEscape);
    }
    if (terminal.tmux)
        terminal.tmuxClientColours = terminfoColoursOf(terminal.tmux->outerTerm, outputFd);
    if (terminal.linuxConsole()) {
        terminal.underlineCursor.clear();
        terminal.defaultCursor.clear();
        terminal.enterMetaEscape.clear(); // its Alt sends ESC already
        terminal.leaveMetaEscape.clear();
        terminal.mouse = false;
    }

    int error = 0;
    if (!terminal.term.empty() && setupterm(terminal.term.c_str(), outputFd, &error) == OK) {
        terminal.enterScreen = capability("smcup", "");
        terminal.leaveScreen = capability("rmcup", "");
        terminal.hideCursor = capability("civis", terminal.hideCursor);
        terminal.showCursor = capability("cnorm", terminal.showCursor);
        terminal.enterLineDrawing = capability("smacs", "");
        terminal.leaveLineDrawing = capability("rmacs", "");
        terminal.lineDrawingMap = capability("acsc", "");
        terminal.terminfoColours = entryColours();
        // Terminals that say 8 colours (xterm, linux) still take SGR 90-97 for the bright ones;
        // only one without colours at all falls back to bold.
        terminal.brightColours = terminal.terminfoColours >= 8 || terminal.trueColour();
        del_curterm(cur_term);
    } else if (!terminal.utf8()) {
        // Unknown terminal: VT100 line drawing is the common ground.
        terminal.enterLineDrawing = "\x1b(0";
        terminal.leaveLineDrawing = "\x1b(B";
    }
    return terminal;
}

std::string startupQuery(const TerminalDescription& terminal) {
    if (terminal.asksPastTmux())
        return wrapForTmux(terminalQueryPastTmux());
    return terminalQuery(terminal.multiplexer);
}

} // namespace pixva
