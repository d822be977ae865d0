// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures through tmux 3.3: the real tmux between the program and an xterm that speaks sixel,
// or kitty. Where passthrough is allowed and the program's pane is the whole window, the picture
// reaches the terminal in pixels. Skipped with a message where tmux, the terminal or the X tools
// are missing.

#include "tests/support/image_tools.hpp"
#include "tests/support/real_terminal.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <utility>

namespace pixva::test {
namespace {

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
    /// command waits for a file `go` in its folder, made once tmux has had the terminal's
    /// answers to its own questions: tmux takes the first answers for itself.
    std::vector<std::string> newSession(const std::string& command,
                                        const std::vector<std::string>& more = {}) const {
        std::vector<std::string> args{
            "-S",    socket_,       "-f",
            config_, "new-session", "while [ ! -e go ]; do sleep 0.1; done; exec " + command};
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

/// Kitty's major and minor version, from `kitty --version`.
std::optional<std::pair<int, int>> kittyVersion() {
    FILE* pipe = ::popen("kitty --version 2>/dev/null", "r");
    if (!pipe)
        return std::nullopt;
    int major = 0, minor = 0;
    const int got = std::fscanf(pipe, "kitty %d.%d", &major, &minor);
    ::pclose(pipe);
    if (got != 2)
        return std::nullopt;
    return std::pair{major, minor};
}

/// tmux's status line, green, stands once tmux has set up its client.
bool showsStatusLine(const FrameImage& shot) {
    int green = 0;
    for (int x = 0; x < shot.width; x += 4)
        for (int y = 0; y < shot.height; y += 2) {
            const Rgb p = pixelAt(shot, x, y);
            green += p[1] > 150 && p[0] < 60 && p[2] < 60 ? 1 : 0;
        }
    return green > 100;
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
    ASSERT_TRUE(waitForScreen(*display_, dir_.path(), showsStatusLine, std::chrono::seconds(60)))
        << "tmux never showed";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    writeFileBytes(dir_.file("go"), {});
    ASSERT_TRUE(waitForScreen(*display_, dir_.path(), showsMainScreen, std::chrono::seconds(60)))
        << "the main screen never showed";
    // The pane is the window less tmux's status line.
    expectPictureInTerminal(*display_, dir_, picture_, 49, kSixelTolerance, "tmux-xterm.png");
}

TEST_F(RealTerminal, TmuxWithPassthroughInKittyShowsThePictureInPixels) {
    if (!haveTool("kitty"))
        GTEST_SKIP() << "kitty is not installed (scripts/setup.sh installs it)";
    const auto tmux = findProgram("tmux");
    if (!tmux)
        GTEST_SKIP() << "tmux is not installed (scripts/setup.sh installs it)";
    // Placeholders came with kitty 0.28; an older kitty rejects the virtual placement.
    if (const auto version = kittyVersion(); version && *version < std::pair{0, 28})
        GTEST_SKIP() << "kitty " << version->first << "." << version->second
                     << " has no Unicode placeholders (0.28 on)";
    TmuxServer server(dir_, true);
    std::vector<std::string> env = environment();
    env.push_back("LIBGL_ALWAYS_SOFTWARE=1");
    std::vector<std::string> argv{"kitty",
                                  "--config",
                                  "NONE",
                                  "-o",
                                  "initial_window_width=960",
                                  "-o",
                                  "initial_window_height=650",
                                  "-o",
                                  "remember_window_size=no",
                                  "-o",
                                  "font_size=10",
                                  "-o",
                                  "background=white",
                                  "-o",
                                  "window_padding_width=8",
                                  "--class",
                                  "pixvakittytmux",
                                  *tmux};
    for (const std::string& a : server.newSession(quoted(PtyTerminal::pixvaPath()) + " ART.RES"))
        argv.push_back(a);
    Child terminal(argv, env, dir_.path());
    // Kitty needs OpenGL 3.3; without it, it ends at once.
    const bool started =
        waitForScreen(
            *display_, dir_.path(),
            [&](const FrameImage& shot) { return terminal.ended() || showsStatusLine(shot); },
            std::chrono::seconds(60)) &&
        !terminal.ended();
    if (!started)
        GTEST_SKIP() << "kitty does not start on this display (no OpenGL 3.3 in software?)";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    writeFileBytes(dir_.file("go"), {});
    ASSERT_TRUE(waitForScreen(*display_, dir_.path(), showsMainScreen, std::chrono::seconds(60)))
        << "the main screen never showed";
    expectPictureInTerminal(*display_, dir_, picture_, 0, kKittyTolerance, "tmux-kitty.png");
}

} // namespace
} // namespace pixva::test
