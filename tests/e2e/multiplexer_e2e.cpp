// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures through tmux 3.3: the real tmux between the program and an xterm that speaks sixel,
// or kitty. Where passthrough is allowed and the program's pane is the whole window, the picture
// reaches the terminal in pixels. Through GNU screen, in a default xterm or in kitty: the main
// screen and the picture in symbols in the colours screen passes on, and Alt+X ends it all.
// Skipped with a message where the multiplexer, the terminal or the X tools are missing.

#include "tests/support/image_tools.hpp"
#include "tests/support/real_terminal.hpp"
#include "tests/support/tmux_server.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <pwd.h>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>

namespace pixva::test {
namespace {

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
    std::vector<std::string> argv = kittyArguments("pixvakittytmux", {*tmux});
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

/// A GNU screen session of its own: its configuration and its socket folder in the test's
/// folder, so that no user's ~/.screenrc counts and no socket is left anywhere else. Quit with
/// the test where the program has not ended it.
class ScreenSession {
  public:
    explicit ScreenSession(const TempDir& dir)
        : name_("pixva-e2e-" + std::to_string(::getpid())), sockets_(dir.file("screens")),
          config_(dir.file("screenrc")) {
        std::filesystem::create_directory(sockets_);
        std::filesystem::permissions(sockets_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        // A terminal that goes away ends the session rather than leaving it detached; no
        // login records of its windows in the system's utmp.
        const std::string config = "startup_message off\nautodetach off\ndeflogin off\n";
        writeFileBytes(config_, std::vector<std::uint8_t>(config.begin(), config.end()));
    }
    ~ScreenSession() {
        if (std::system(
                ("SCREENDIR='" + sockets_ + "' screen -S '" + name_ + "' -X quit >/dev/null 2>&1")
                    .c_str()) != 0) {
            // no session left: it ended with its program
        }
    }
    ScreenSession(const ScreenSession&) = delete;
    ScreenSession& operator=(const ScreenSession&) = delete;

    const std::string& name() const { return name_; }
    const std::string& sockets() const { return sockets_; }
    std::vector<std::string> environment(std::vector<std::string> env) const {
        env.push_back("SCREENDIR=" + sockets_);
        return env;
    }
    /// Screen running `program` with `args`, for a terminal's command line.
    std::vector<std::string> command(const std::string& program,
                                     const std::vector<std::string>& args) const {
        std::vector<std::string> argv{"screen", "-c", config_, "-S", name_, program};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }
    /// Sockets of this session in the folders screen uses when SCREENDIR is not set.
    std::vector<std::string> socketsElsewhere() const {
        std::vector<std::string> found;
        const passwd* account = ::getpwuid(::geteuid());
        if (!account)
            return found; // screen names its folders after the user, and finds none either
        const std::string user = "S-" + std::string(account->pw_name);
        for (const std::string& folder : {"/run/screen/" + user, "/var/run/screen/" + user,
                                          "/tmp/screens/" + user, "/tmp/uscreens/" + user}) {
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(folder, error))
                if (entry.path().filename().string().ends_with("." + name_))
                    found.push_back(entry.path().string());
        }
        return found;
    }

  private:
    std::string name_;
    std::string sockets_;
    std::string config_;
};

/// The terminal's 16 colours, as it shows them: a row of each, from black to white, down the
/// window. Empty where the terminal ended (kitty without OpenGL 3.3) or the rows could not be
/// told apart.
std::vector<Rgb> terminalPalette(VirtualDisplay& display, const TempDir& dir,
                                 std::vector<std::string> argv,
                                 const std::vector<std::string>& env) {
    std::string rows = "printf '\\033[?25l\\033[H\\033[2J";
    for (int colour = 0; colour < 16; ++colour)
        rows += "\\033[" + std::to_string(colour < 8 ? 40 + colour : 100 + colour - 8) +
                "m\\033[K\\033[0m\\n";
    rows += "'; sleep 60";
    argv.insert(argv.end(), {"sh", "-c", rows});
    Child terminal(argv, env, dir.path());
    std::vector<Rgb> runs;
    waitForScreen(
        display, dir.path(),
        [&](const FrameImage& shot) {
            runs.clear();
            if (terminal.ended())
                return true;
            // Runs of one colour down a column near the left edge, the terminal's frame first.
            const int x = 40;
            int length = 0;
            for (int y = 0; y < shot.height; ++y) {
                const Rgb p = pixelAt(shot, x, y);
                if (y > 0 && p == pixelAt(shot, x, y - 1)) {
                    if (++length == 6 && (runs.empty() || runs.back() != p))
                        runs.push_back(p);
                } else {
                    length = 1;
                }
            }
            const auto black = std::find(runs.begin(), runs.end(), Rgb{0, 0, 0});
            if (black == runs.end() || runs.end() - black < 16)
                return false;
            runs.erase(runs.begin(), black);
            runs.resize(16);
            return true;
        },
        std::chrono::seconds(60));
    return runs.size() == 16 ? runs : std::vector<Rgb>{};
}

/// The terminal's blue covers much of the screen: the main screen stands.
bool showsMainScreenIn(const FrameImage& shot, const Rgb& blue) {
    int count = 0;
    for (int y = 0; y < shot.height; y += 4)
        for (int x = 0; x < shot.width; x += 4)
            count += pixelAt(shot, x, y) == blue ? 1 : 0;
    return count > 2000;
}

/// The box of the pixels of `colour`.
std::optional<Box> boxOf(const FrameImage& shot, const Rgb& colour) {
    return boxWhere(shot, [&colour](const Rgb& p) { return p == colour; });
}

/// How far black reaches from the middle of `box` out to each side: the terminal's cells the
/// program painted black around it.
Box blackAround(const FrameImage& shot, const Box& box) {
    const Rgb black{0, 0, 0};
    const int middleX = (box.left + box.right) / 2;
    const int middleY = (box.top + box.bottom) / 2;
    Box reach = box;
    while (reach.left > 0 && pixelAt(shot, reach.left - 1, middleY) == black)
        --reach.left;
    while (reach.right + 1 < shot.width && pixelAt(shot, reach.right + 1, middleY) == black)
        ++reach.right;
    while (reach.top > 0 && pixelAt(shot, middleX, reach.top - 1) == black)
        --reach.top;
    while (reach.bottom + 1 < shot.height && pixelAt(shot, middleX, reach.bottom + 1) == black)
        ++reach.bottom;
    return reach;
}

bool inPalette(const std::vector<Rgb>& palette, const Rgb& colour) {
    return std::find(palette.begin(), palette.end(), colour) != palette.end();
}

int distance(const Rgb& a, const Rgb& b) {
    int sum = 0;
    for (std::size_t c = 0; c < 3; ++c)
        sum += (a[c] - b[c]) * (a[c] - b[c]);
    return int(std::sqrt(double(sum)));
}

/// GNU screen passes 16 colours on to a terminal whose TERM has fewer than 256, and no 24-bit
/// ones. The main screen must stand in the terminal's own colours for the right colour numbers,
/// and the picture as blocks of symbols in those colours: each of its sixteen areas in one
/// colour, near its own; black all around it as far as the main screen's margins went. Then the
/// program ends on Alt+X, and screen with it, its socket in the test's folder only.
void expectScreenSession(VirtualDisplay& display, TempDir& dir, const TestPicture& picture,
                         const ScreenSession& session, Child& terminal,
                         const std::vector<Rgb>& palette, const std::string& keepAs) {
    const char* keep = std::getenv("PIXVA_KEEP_SCREENSHOTS");
    const Rgb blue = palette[4];
    const auto main = waitForScreen(
        display, dir.path(), [&](const FrameImage& s) { return showsMainScreenIn(s, blue); },
        std::chrono::seconds(60));
    if (keep && main)
        writeFileBytes(std::string(keep) + "/" + keepAs + "-main.png", encodePng(*main));
    ASSERT_TRUE(main) << "no main screen in the terminal's blue " << blue[0] << "," << blue[1]
                      << "," << blue[2];
    const std::vector<std::string> sockets = filesIn(session.sockets());
    EXPECT_TRUE(sockets.size() == 1 && sockets[0].ends_with("." + session.name()))
        << "screen's socket is in the test's folder";
    EXPECT_EQ(session.socketsElsewhere(), std::vector<std::string>{});

    // The main screen: blue most but for black, the red title bars, nothing outside the
    // terminal's colours but the edges of smoothed letters.
    const Box screen = *boxOf(*main, blue);
    std::map<Rgb, int> counts;
    for (int y = screen.top; y <= screen.bottom; ++y)
        for (int x = screen.left; x <= screen.right; ++x)
            ++counts[pixelAt(*main, x, y)];
    const int area = screen.width() * screen.height();
    int strange = 0;
    for (const auto& [colour, count] : counts)
        if (!inPalette(palette, colour) && count > area / 200 && ++strange <= 3)
            ADD_FAILURE() << count << " pixels of the main screen in " << colour[0] << ","
                          << colour[1] << "," << colour[2] << ", not a colour of the terminal";
    counts.erase(palette[0]);
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](auto& a, auto& b) { return a.second < b.second; });
    EXPECT_EQ(most->first, blue) << "the main screen is blue, not " << most->first[0] << ","
                                 << most->first[1] << "," << most->first[2];
    EXPECT_GT(counts[palette[1]], area / 50) << "red title bars";
    const Box margins = blackAround(*main, screen);

    ASSERT_TRUE(display.run("mousemove 300 300"));
    ASSERT_TRUE(display.run("key Return"));
    // The picture: what is not black in the area the main screen's margins reached.
    const auto pictureIn = [&](const FrameImage& s) {
        Box found{s.width, s.height, -1, -1};
        for (int y = margins.top; y <= margins.bottom; ++y)
            for (int x = margins.left; x <= margins.right; ++x)
                if (pixelAt(s, x, y) != Rgb{0, 0, 0}) {
                    found.left = std::min(found.left, x);
                    found.top = std::min(found.top, y);
                    found.right = std::max(found.right, x);
                    found.bottom = std::max(found.bottom, y);
                }
        return found;
    };
    ASSERT_TRUE(waitForScreen(
        display, dir.path(),
        [&](const FrameImage& s) {
            return !showsMainScreenIn(s, blue) && pictureIn(s).width() > margins.width() / 4;
        },
        std::chrono::seconds(60)))
        << "no picture appeared";
    // Drawn in one go, but taken again once the terminal has surely shown all of it.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto shot = display.screenshot(dir.path());
    ASSERT_TRUE(shot);
    if (keep)
        writeFileBytes(std::string(keep) + "/" + keepAs + "-picture.png", encodePng(*shot));
    int light = 0;
    for (int x = margins.left; x <= margins.right; ++x)
        light += pixelAt(*shot, x, margins.bottom) != Rgb{0, 0, 0} ? 1 : 0;
    EXPECT_EQ(light, 0) << "pixels of the free last row that are not black";
    const Box box = pictureIn(*shot);
    ASSERT_GE(box.right, box.left) << "nothing but black";
    const double aspect = double(box.width()) / box.height();
    EXPECT_NEAR(aspect, double(kWidth) / kHeight, 0.15)
        << "the picture's shape: " << box.width() << " x " << box.height();
    const Box reach = blackAround(*shot, box);
    EXPECT_EQ(reach.left, margins.left) << "black on the left as far as the terminal's cells";
    EXPECT_EQ(reach.right, margins.right) << "black on the right";
    EXPECT_EQ(reach.top, margins.top) << "black above";
    EXPECT_EQ(reach.bottom, margins.bottom) << "black below, the free last row too";
    EXPECT_LE(std::abs((box.left - reach.left) - (reach.right - box.right)), box.width() / 20)
        << "centred across";

    // Each of the sixteen areas, away from its edges by a quarter, in one colour of the terminal,
    // near the area's own: the symbols take the nearest of 16 by their own measure, not by the
    // terminal's, so one of the four nearest.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            const Rgb want = picture.at(column * 80 + 40, row * 50 + 25);
            const int left = box.left + (column * 4 + 1) * box.width() / 16;
            const int right = box.left + (column * 4 + 3) * box.width() / 16;
            const int top = box.top + (row * 4 + 1) * box.height() / 16;
            const int bottom = box.top + (row * 4 + 3) * box.height() / 16;
            std::set<Rgb> colours;
            for (int y = top; y <= bottom; y += 2)
                for (int x = left; x <= right; x += 2)
                    colours.insert(pixelAt(*shot, x, y));
            const std::string where =
                "area " + std::to_string(column + 1) + "," + std::to_string(row + 1);
            ASSERT_EQ(colours.size(), 1u)
                << where << " is in " << colours.size() << " colours: stripes";
            const Rgb got = *colours.begin();
            EXPECT_TRUE(inPalette(palette, got)) << where;
            int nearer = 0;
            for (const Rgb& p : palette)
                nearer += distance(p, want) < distance(got, want) ? 1 : 0;
            EXPECT_LT(nearer, 4) << where << " is " << got[0] << "," << got[1] << "," << got[2]
                                 << " for " << want[0] << "," << want[1] << "," << want[2] << ": "
                                 << nearer << " colours of the terminal are nearer";
        }

    ASSERT_TRUE(display.run("key space"));
    EXPECT_TRUE(waitForScreen(
        display, dir.path(), [&](const FrameImage& s) { return showsMainScreenIn(s, blue); },
        std::chrono::seconds(30)))
        << "a key gives the main screen back";
    ASSERT_TRUE(display.run("key alt+x"));
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!terminal.ended() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(terminal.ended()) << "Alt+X ends the program, screen and the terminal";
    EXPECT_EQ(filesIn(session.sockets()), std::vector<std::string>{})
        << "screen took its socket away";
    EXPECT_EQ(session.socketsElsewhere(), std::vector<std::string>{});
}

TEST_F(RealTerminal, ScreenInADefaultXtermShowsTheMainScreenAndThePictureInItsColours) {
    if (!haveTool("xterm"))
        GTEST_SKIP() << "xterm is not installed (scripts/setup.sh installs it)";
    if (!haveTool("screen"))
        GTEST_SKIP() << "screen is not installed (scripts/setup.sh installs it)";
    ScreenSession session(dir_);
    // A default xterm sets no COLORTERM, but one brought from outside (a profile, ssh) must
    // not count: screen passes no 24-bit colours on.
    std::vector<std::string> env = session.environment(environment());
    env.push_back("COLORTERM=truecolor");
    const std::vector<std::string> xterm{"xterm", "-geometry", "100x32+0+0", "-e"};
    const std::vector<Rgb> palette = terminalPalette(*display_, dir_, xterm, env);
    ASSERT_EQ(palette.size(), 16u) << "xterm's colours could not be read";
    std::vector<std::string> argv = xterm;
    for (const std::string& a : session.command(PtyTerminal::pixvaPath(), {"ART.RES"}))
        argv.push_back(a);
    Child terminal(argv, env, dir_.path());
    expectScreenSession(*display_, dir_, picture_, session, terminal, palette, "screen-xterm");
}

TEST_F(RealTerminal, ScreenInKittyShowsTheMainScreenAndThePictureInItsColours) {
    if (!haveTool("kitty"))
        GTEST_SKIP() << "kitty is not installed (scripts/setup.sh installs it)";
    if (!haveTool("screen"))
        GTEST_SKIP() << "screen is not installed (scripts/setup.sh installs it)";
    ScreenSession session(dir_);
    std::vector<std::string> env = session.environment(environment());
    env.push_back("LIBGL_ALWAYS_SOFTWARE=1");
    const std::vector<std::string> kitty = kittyArguments("pixvakittyscreen");
    // Kitty needs OpenGL 3.3; without it, it ends at once and shows no colours.
    const std::vector<Rgb> palette = terminalPalette(*display_, dir_, kitty, env);
    if (palette.empty())
        GTEST_SKIP() << "kitty does not start on this display (no OpenGL 3.3 in software?)";
    std::vector<std::string> argv = kitty;
    for (const std::string& a : session.command(PtyTerminal::pixvaPath(), {"ART.RES"}))
        argv.push_back(a);
    Child terminal(argv, env, dir_.path());
    expectScreenSession(*display_, dir_, picture_, session, terminal, palette, "screen-kitty");
}

} // namespace
} // namespace pixva::test
