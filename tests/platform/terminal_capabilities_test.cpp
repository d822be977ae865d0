// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal/terminal_capabilities.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <unistd.h>

namespace pixva {
namespace {

/// Sets environment variables for one scope and puts the old values back.
class ScopedEnvironment {
  public:
    // The old value is copied into a std::string before the change, because the pointer from
    // getenv may no longer hold after setenv or unsetenv. A null value unsets the variable. A
    // variable that was not set is saved as nullopt, which keeps it apart from one that was set
    // but empty.
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>{old} : std::nullopt});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Goes backwards so that a name set twice ends at its first saved value: after A was changed
    // to B and then to C, the entries A, B are undone as B, then A.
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

TEST(TerminalCapabilitiesTest, LocaleDecidesUtf8) {
    struct LocaleCase {
        const char* lcAll;
        bool utf8;
    };
    // LC_ALL overrides LC_CTYPE and LANG, so the locale of the machine that runs the test does not
    // matter.
    for (const auto& c : {LocaleCase{"C.UTF-8", true}, LocaleCase{"C", false}}) {
        ScopedEnvironment env;
        env.set("LC_ALL", c.lcAll);
        EXPECT_EQ(localeIsUtf8(), c.utf8) << c.lcAll;
    }
}

TEST(TerminalCapabilitiesTest, FromTermColortermAndTerminfo) {
    struct TermCase {
        const char* term;
        const char* colorTerm;
        bool utf8;
        bool trueColour, linuxConsole, mouse, lineDrawing, alternateScreen;
    };
    // The last row expects an unknown TERM to keep mouse, line drawing and alternate screen, just
    // as xterm has them, while the Linux console has line drawing only.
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
        // A null COLORTERM has to be unset, or the value of the developer's own terminal would
        // decide the colour column.
        env.set("COLORTERM", c.colorTerm);
        const TerminalCapabilities caps = detectTerminalCapabilities(STDOUT_FILENO, c.utf8);
        EXPECT_EQ(caps.utf8, c.utf8) << c.term;
        EXPECT_EQ(caps.trueColour, c.trueColour) << c.term;
        EXPECT_EQ(caps.linuxConsole, c.linuxConsole) << c.term;
        EXPECT_EQ(caps.mouse, c.mouse) << c.term;
        EXPECT_EQ(!caps.enterLineDrawing.empty(), c.lineDrawing) << c.term;
        EXPECT_EQ(!caps.enterScreen.empty(), c.alternateScreen) << c.term;
        EXPECT_FALSE(caps.showCursor.empty()) << c.term;
        EXPECT_EQ(caps.underlineCursor.empty(), c.linuxConsole) << c.term;
    }
}

} // namespace
} // namespace pixva
