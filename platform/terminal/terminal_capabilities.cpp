// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal/terminal_capabilities.hpp"

#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>

// terminfo last: its header defines macros with common names.
#include <curses.h>
#include <term.h>

namespace pixva {

namespace {

std::string environment(const char* name) {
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

} // namespace

bool localeIsUtf8() {
    const locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr))
        return false;
    const std::string_view codeset = nl_langinfo_l(CODESET, locale);
    const bool utf8 = codeset == "UTF-8" || codeset == "utf8";
    freelocale(locale);
    return utf8;
}

bool saysTrueColour(std::string_view colorTerm) {
    return colorTerm == "truecolor" || colorTerm == "24bit";
}

TerminalCapabilities detectTerminalCapabilities(int outputFd, bool utf8Locale) {
    TerminalCapabilities caps;
    caps.utf8 = utf8Locale;
    const std::string term = environment("TERM");
    caps.trueColour = saysTrueColour(environment("COLORTERM"));
    caps.linuxConsole = term == "linux";
    if (caps.linuxConsole) {
        caps.underlineCursor.clear();
        caps.defaultCursor.clear();
        caps.mouse = false; // its mouse goes through gpm, not escape sequences
    }

    int error = 0;
    if (!term.empty() && setupterm(term.c_str(), outputFd, &error) == OK) {
        caps.enterScreen = capability("smcup", "");
        caps.leaveScreen = capability("rmcup", "");
        caps.hideCursor = capability("civis", caps.hideCursor);
        caps.showCursor = capability("cnorm", caps.showCursor);
        caps.enterLineDrawing = capability("smacs", "");
        caps.leaveLineDrawing = capability("rmacs", "");
        caps.lineDrawingMap = capability("acsc", "");
        const int colours = tigetnum(const_cast<char*>("colors"));
        // Terminals that say 8 colours (xterm, linux) still take SGR 90-97 for the bright ones;
        // only one without colours at all falls back to bold.
        caps.brightColours = colours >= 8 || caps.trueColour;
        del_curterm(cur_term);
    } else if (!caps.utf8) {
        // Unknown terminal: VT100 line drawing is the common ground.
        caps.enterLineDrawing = "\x1b(0";
        caps.leaveLineDrawing = "\x1b(B";
    }
    return caps;
}

} // namespace pixva
