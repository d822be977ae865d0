// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures through tmux 3.3: the real tmux between the program and a terminal that speaks
// sixel. Where passthrough is allowed and the program's pane is the whole window, the picture
// reaches the terminal in pixels; otherwise, and in a pane beside another, it stays symbols
// that tmux draws itself. Skipped with a message where tmux or the X tools are missing.

#include "tests/support/image_tools.hpp"
#include "tests/support/real_terminal.hpp"

#include <gtest/gtest.h>

namespace pixva::test {
namespace {

constexpr std::chrono::seconds kGenerous{30};

/// Where a sixel image starts in `out`: ESC P, its parameters, q. npos when there is none.
std::size_t sixelStart(const std::string& out, std::size_t from = 0) {
    for (std::size_t at = out.find("\033P", from); at != std::string::npos;
         at = out.find("\033P", at + 2)) {
        std::size_t i = at + 2;
        while (i < out.size() && ((out[i] >= '0' && out[i] <= '9') || out[i] == ';'))
            ++i;
        if (i < out.size() && out[i] == 'q')
            return at;
    }
    return std::string::npos;
}

/// A tmux server of its own, on a socket in the test's folder, ended with the test.
class TmuxServer {
  public:
    TmuxServer(const TempDir& dir, bool passthrough)
        : socket_(dir.file("tmux.sock")), config_(dir.file("tmux.conf")) {
        std::string config = "set -g status on\n";
        if (passthrough)
            config += "set -g allow-passthrough on\n";
        writeFileBytes(config_, std::vector<std::uint8_t>(config.begin(), config.end()));
    }
    ~TmuxServer() {
        if (const auto tmux = findProgram("tmux"))
            if (std::system(
                    (*tmux + " -S '" + socket_ + "' kill-server >/dev/null 2>&1").c_str()) != 0) {
                // no server left: the session ended with its program
            }
    }
    TmuxServer(const TmuxServer&) = delete;
    TmuxServer& operator=(const TmuxServer&) = delete;

    /// tmux's arguments for a new session running `command`, then `more` tmux commands. The
    /// command waits until tmux has had the terminal's answers to its own questions: tmux
    /// takes the first answers for itself.
    std::vector<std::string> newSession(const std::string& command,
                                        const std::vector<std::string>& more = {}) const {
        std::vector<std::string> args{"-S",    socket_,       "-f",
                                      config_, "new-session", "sleep 1; exec " + command};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

  private:
    std::string socket_;
    std::string config_;
};

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

TEST(TmuxPictures, PassthroughAndAWholeWindowDecideWhetherPixelsGoPast) {
    const auto tmux = findProgram("tmux");
    if (!tmux)
        GTEST_SKIP() << "tmux is not installed (scripts/setup.sh installs it)";
    struct Case {
        const char* what;
        bool passthrough;
        std::vector<std::string> more; // tmux commands after the session is made
        bool pixels;
    };
    const Case cases[] = {
        {"passthrough allowed, one pane: sixel", true, {}, true},
        {"passthrough not allowed: symbols", false, {}, false},
        {"a pane beside another is never drawn over",
         true,
         {";", "split-window", "-d", "-h"},
         false},
        {"a pane above another", true, {";", "split-window", "-d", "-v"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ResourceFixture fixture;
        fixture.images.push_back(patternImage("ART", 320, 200, 5));
        fixture.write(dir.file("ART.RES"));
        TmuxServer server(dir, c.passthrough);
        const std::string show =
            quoted(std::string(PIXVA_BINARY_DIR) + "/pixva-cli") + " show ART.RES ART";
        // The outer terminal answers as a VT340 with sixel; tmux answers for itself.
        PtyTerminal term(*tmux, server.newSession(show, c.more), dir.path(),
                         {{"TMUX", ""}, {"STY", ""}, {"PIXVA_GRAPHICS", ""}, {"TERM", "xterm"}},
                         PtyTerminal::kColumns, PtyTerminal::kRows,
                         {.widthPixels = 80 * 8,
                          .heightPixels = 25 * 16,
                          .deviceAttributes = "\x1b[?63;1;2;4;6;9;15;22c"});
        // Symbols come as tmux's own block characters; pixels as sixel, unwrapped by tmux.
        const bool drawn = term.waitFor(
            [&] {
                const std::string& out = term.output();
                return sixelStart(out) != std::string::npos ||
                       out.find("\xe2\x96", out.find("\x1b[?1049h")) != std::string::npos;
            },
            kGenerous);
        ASSERT_TRUE(drawn) << term.dump();
        term.settle(std::chrono::milliseconds(500));
        const std::string& out = term.output();
        const std::size_t sixel = sixelStart(out);
        EXPECT_EQ(sixel != std::string::npos, c.pixels) << "sixel sent on to the terminal";
        if (c.pixels && sixel != std::string::npos) {
            EXPECT_EQ(out.find("Ptmux;", sixel), std::string::npos) << "tmux unwrapped it";
            // Placed by itself in the first row of the black screen's picture cells.
            const std::size_t move = out.rfind("\x1b[", sixel);
            ASSERT_NE(move, std::string::npos);
            int row = 0, column = 0;
            EXPECT_EQ(std::sscanf(out.c_str() + move, "\x1b[%d;%dH", &row, &column), 2);
            EXPECT_EQ(column, 1);
        }
        term.send("q");
        EXPECT_TRUE(term.waitForExit(kGenerous).has_value()) << "tmux ends with the tool";
    }
}

TEST_F(RealTerminal, TmuxWithPassthroughInAnXtermShowsThePictureInPixels) {
    if (!haveTool("xterm"))
        GTEST_SKIP() << "xterm is not installed (scripts/setup.sh installs it)";
    const auto tmux = findProgram("tmux");
    if (!tmux)
        GTEST_SKIP() << "tmux is not installed (scripts/setup.sh installs it)";
    TmuxServer server(dir_, true);
    std::vector<std::string> argv{"xterm",
                                  "-ti",
                                  "vt340",
                                  "-xrm",
                                  "XTerm*decTerminalID: vt340",
                                  "-xrm",
                                  "XTerm*numColorRegisters: 256",
                                  "-xrm",
                                  "XTerm*maxGraphicSize: 2000x2000",
                                  "-geometry",
                                  "160x50+0+0",
                                  "-bg",
                                  "white",
                                  "-fg",
                                  "black",
                                  "-e",
                                  *tmux};
    for (const std::string& a : server.newSession(quoted(PtyTerminal::pixvaPath()) + " ART.RES"))
        argv.push_back(a);
    Child terminal(argv, environment(), dir_.path());
    ASSERT_TRUE(waitForScreen(*display_, dir_.path(), showsMainScreen, std::chrono::seconds(60)))
        << "the main screen never showed";
    // The pane is the window less tmux's status line.
    expectPictureInTerminal(*display_, dir_, picture_, 49, kSixelTolerance, "tmux-xterm.png");
}

} // namespace
} // namespace pixva::test
