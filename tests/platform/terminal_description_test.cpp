// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal/terminal_description.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <unistd.h>

namespace pixva {
namespace {

/// Sets environment variables for one scope and puts the old values back.
class ScopedEnvironment {
  public:
    // Saves first and changes second; in the other order the new value would be saved as the old
    // one. Each call adds an entry, even for a name that was set before in this scope.
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>{old} : std::nullopt});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Undoes the calls last to first, so the oldest entry of a name is written last and wins. An
    // entry without a value unsets the variable instead of leaving it empty.
    ~ScopedEnvironment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(TerminalDescriptionTest, LocaleDecidesUtf8) {
    struct LocaleCase {
        const char* lcAll;
        bool utf8;
    };
    for (const auto& c : {LocaleCase{"C.UTF-8", true}, LocaleCase{"C", false}}) {
        // Lives for one pass of the loop, so the next case starts from the environment of the test
        // run again.
        ScopedEnvironment env;
        env.set("LC_ALL", c.lcAll);
        EXPECT_EQ(localeIsUtf8(), c.utf8) << c.lcAll;
    }
}

TEST(TerminalDescriptionTest, FromTermColortermAndTerminfo) {
    struct TermCase {
        const char* term;
        const char* colorTerm;
        bool utf8;
        bool trueColour, linuxConsole, mouse, lineDrawing, alternateScreen;
    };
    // COLORTERM alone makes the difference between the first two rows, and both "truecolor" and
    // "24bit" must count. UTF-8 is varied apart from it: the xterm row has true colour without
    // UTF-8.
    const TermCase cases[] = {
        {"xterm-256color", "truecolor", true, true, false, true, true, true},
        {"xterm-256color", nullptr, true, false, false, true, true, true},
        {"xterm", "24bit", false, true, false, true, true, true},
        {"linux", nullptr, false, false, true, false, true, false},
        {"no-such-terminal", nullptr, false, false, false, true, true, true},
    };
    for (const auto& c : cases) {
        ScopedEnvironment env;
        env.set("TERM", c.term);
        env.set("COLORTERM", c.colorTerm);
        // The codeset is handed in by name, so no locale has to be changed here. ANSI_X3.4-1968 is
        // the name glibc gives to plain ASCII, the codeset of the C locale.
        const TerminalDescription terminal =
            describeTerminal(STDOUT_FILENO, c.utf8 ? "UTF-8" : "ANSI_X3.4-1968");
        EXPECT_EQ(terminal.utf8(), c.utf8) << c.term;
        EXPECT_EQ(terminal.trueColour(), c.trueColour) << c.term;
        EXPECT_EQ(terminal.linuxConsole(), c.linuxConsole) << c.term;
        EXPECT_EQ(terminal.mouse, c.mouse) << c.term;
        EXPECT_EQ(!terminal.enterLineDrawing.empty(), c.lineDrawing) << c.term;
        EXPECT_EQ(!terminal.enterScreen.empty(), c.alternateScreen) << c.term;
        EXPECT_FALSE(terminal.showCursor.empty()) << c.term;
        // Only the Linux console is expected to have no sequence for an underline cursor; the
        // unknown terminal gets one as well.
        EXPECT_EQ(terminal.underlineCursor.empty(), c.linuxConsole) << c.term;
    }
}

TEST(TerminalDescriptionTest, TakesEveryVariableThatChoosesTheGraphics) {
    struct VariableCase {
        const char* what;
        const char* term;
        const char* tmux;
        const char* sty;
        bool multiplexer;
    };
    // A multiplexer is known by any one of TERM, TMUX and STY. In the last row the empty strings
    // are really set, unlike the null pointers, and must still count as no multiplexer.
    const VariableCase cases[] = {
        {"plain terminal", "xterm-256color", nullptr, nullptr, false},
        {"tmux by TERM", "tmux-256color", nullptr, nullptr, true},
        {"tmux by TMUX", "xterm-256color", "/tmp/tmux-1/default,9,0", nullptr, true},
        {"screen by STY", "xterm-256color", nullptr, "1234.pts-0.host", true},
        {"empty TMUX and STY are unset", "xterm-256color", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnvironment env;
        env.set("TERM", c.term);
        // Both are set or unset in every case, because a test run started inside tmux or screen
        // would otherwise pass its own values on.
        env.set("TMUX", c.tmux);
        env.set("STY", c.sty);
        env.set("COLORTERM", "24bit");
        env.set("TERM_PROGRAM", "WezTerm");
        env.set("KITTY_WINDOW_ID", "7");
        env.set("PIXVA_GRAPHICS", "sixel");
        const TerminalDescription terminal = describeTerminal(STDOUT_FILENO, "UTF-8");
        EXPECT_EQ(terminal.term, c.term);
        EXPECT_EQ(terminal.multiplexer, c.multiplexer);
        EXPECT_EQ(terminal.colorTerm, "24bit");
        EXPECT_EQ(terminal.termProgram, "WezTerm");
        EXPECT_EQ(terminal.kittyWindowId, "7");
        EXPECT_EQ(terminal.graphicsOverride, "sixel");
        EXPECT_FALSE(terminal.replies.answered) << "nothing asked yet";
    }
    // The scopes of the loop have ended and put the outer values back, so the four names are unset
    // anew to see the description without them.
    ScopedEnvironment env;
    for (const char* name : {"COLORTERM", "TERM_PROGRAM", "KITTY_WINDOW_ID", "PIXVA_GRAPHICS"})
        env.set(name, nullptr);
    const TerminalDescription bare = describeTerminal(STDOUT_FILENO, "UTF-8");
    // Unset variables must come out as empty strings.
    EXPECT_TRUE(bare.colorTerm.empty() && bare.termProgram.empty() && bare.kittyWindowId.empty() &&
                bare.graphicsOverride.empty());
}

TEST(TerminalDescriptionTest, MetaSendsEscapeReachesTheTerminalOutsideGnuScreen) {
    // Screen answers xterm's private modes itself; only a device control string passes.
    struct Case {
        const char* what;
        const char* term;
        const char* sty;
        const char* enter;
        const char* leave;
    };
    // The s form saves the user's setting of mode 1036 before h turns it on, and r brings the
    // saved one back on leaving. For screen each string is wrapped in ESC P and ESC \, so that
    // screen hands the content on. Either STY or a TERM that begins with "screen" is enough for
    // the wrapping.
    const Case cases[] = {
        {"xterm", "xterm", nullptr, "\x1b[?1036s\x1b[?1036h", "\x1b[?1036r"},
        {"screen by STY", "screen", "1234.pts-0.host", "\x1bP\x1b[?1036s\x1b[?1036h\x1b\\",
         "\x1bP\x1b[?1036r\x1b\\"},
        {"screen by TERM", "screen.xterm-256color", nullptr, "\x1bP\x1b[?1036s\x1b[?1036h\x1b\\",
         "\x1bP\x1b[?1036r\x1b\\"},
        {"the Linux console sends ESC already", "linux", nullptr, "", ""},
    };
    for (const Case& c : cases) {
        ScopedEnvironment env;
        env.set("TERM", c.term);
        env.set("STY", c.sty);
        // Without this a tmux around the test run would be described too, and the strings would
        // not depend on TERM and STY alone.
        env.set("TMUX", nullptr);
        const TerminalDescription terminal = describeTerminal(STDOUT_FILENO, "UTF-8");
        EXPECT_EQ(terminal.enterMetaEscape, c.enter) << c.what;
        EXPECT_EQ(terminal.leaveMetaEscape, c.leave) << c.what;
    }
}

} // namespace
} // namespace pixva
