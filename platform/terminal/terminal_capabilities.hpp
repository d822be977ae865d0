// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the terminal understands, found once at start from the locale, the environment and
// terminfo, so that the device itself only formats.

#include <string>
#include <string_view>

namespace pixva {

struct TerminalCapabilities {
    bool utf8 = true;          // characters go out as UTF-8; otherwise ASCII and line drawing
    bool trueColour = false;   // 24-bit SGR colours: the exact VGA palette
    bool brightColours = true; // SGR 90-97; otherwise bold for the bright foregrounds
    bool linuxConsole = false; // bell pitch and length escapes, no cursor shape escape
    bool mouse = true;         // mouse reports by escape sequences
    std::string enterScreen = "\x1b[?1049h"; // alternate screen
    std::string leaveScreen = "\x1b[?1049l";
    std::string hideCursor = "\x1b[?25l";
    std::string showCursor = "\x1b[?25h";
    std::string underlineCursor = "\x1b[3 q"; // empty where the terminal has no such escape
    std::string defaultCursor = "\x1b[0 q";
    std::string enterLineDrawing; // empty: plain ASCII line drawing
    std::string leaveLineDrawing;
    std::string lineDrawingMap; // terminfo acsc: pairs of VT100 character and terminal character
};

/// From TERM, COLORTERM, the LC_CTYPE locale and terminfo; `utf8Locale` as the locale says.
TerminalCapabilities detectTerminalCapabilities(int outputFd, bool utf8Locale);

/// True when the character set of the user's locale (LC_ALL, LC_CTYPE, LANG) is UTF-8.
bool localeIsUtf8();

/// True when COLORTERM says the terminal takes 24-bit colours.
bool saysTrueColour(std::string_view colorTerm);

} // namespace pixva
