// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal/terminal_session.hpp"
#include "platform/terminal/terminal_speaker.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace pixva {
namespace {

// Runs the tone output and the terminal session against captured bytes. The speaker writes through
// a callback into a string. For the session, runChild forks a process, on a pseudo-terminal of its
// own or with none, and the parent collects its screen output, error text, wait status and final
// line mode. The session needs that separate process because the cases end it by exit or by a
// signal.
TEST(TerminalSpeakerTest, BellWithPitchOnlyOnTheLinuxConsole) {
    struct SpeakerCase {
        bool linuxConsole;
        std::string sent;
    };
    // Elsewhere a tone is a bare bell and toneOff adds nothing. On the Linux console toneOn sets
    // pitch 300 and a long duration before the bell; toneOff cuts it with a bell of duration 1,
    // then sends both sequences without a value, which restores the defaults.
    const SpeakerCase cases[] = {
        {false, "\a"},
        {true, "\x1b[10;300]\x1b[11;1999]\a\x1b[11;1]\a\x1b[10]\x1b[11]"},
    };
    for (const auto& c : cases) {
        std::string sent;
        TerminalSpeaker speaker([&](std::string_view bytes) { sent += bytes; }, c.linuxConsole);
        speaker.toneOn(300);
        speaker.toneOff();
        speaker.toneOff(); // a second off sends nothing
        EXPECT_EQ(sent, c.sent) << "linux " << c.linuxConsole;
    }
}

/// Runs `child` in a forked process; returns its wait status and what it wrote to stderr.
std::pair<int, std::string> runChild(const std::function<int()>& child, bool withTerminal,
                                     std::string* terminalOutput = nullptr,
                                     termios* modeAfter = nullptr) {
    int errPipe[2];
    if (pipe(errPipe) != 0)
        return {-1, ""};
    int master = -1;
    pid_t pid;
    if (withTerminal) {
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 25;
        pid = forkpty(&master, nullptr, nullptr, &size);
    } else {
        pid = fork();
    }
    if (pid == 0) {
        // forkpty has put standard error on the pseudo-terminal too; moving it to the pipe keeps
        // messages apart from the screen bytes.
        dup2(errPipe[1], STDERR_FILENO);
        // The test run may itself have a terminal, which the child would inherit, so input and
        // output are pointed at /dev/null.
        if (!withTerminal) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
        }
        setenv("TERM", "xterm", 1);
        // _exit skips the exit handlers and buffered output copied from the test process.
        _exit(child());
    }
    // The parent's copy of the write end must go, or the read loop below would wait for an end of
    // file that cannot come.
    close(errPipe[1]);
    std::string output;
    int status = 0;
    // Output is drained while the child runs, since a full pseudo-terminal buffer would block its
    // writes and keep it from exiting. The poll gives up after 20 ms of silence, then waitpid
    // looks without blocking.
    for (;;) {
        if (master >= 0) {
            pollfd fd{master, POLLIN, 0};
            char buffer[4096];
            while (::poll(&fd, 1, 20) > 0) {
                const ssize_t got = read(master, buffer, sizeof buffer);
                if (got <= 0)
                    break;
                output.append(buffer, static_cast<std::size_t>(got));
            }
        }
        if (waitpid(pid, &status, WNOHANG) == pid)
            break;
    }
    // Has to happen while the master is still open; it reads the line mode the child left behind.
    if (master >= 0 && modeAfter)
        tcgetattr(master, modeAfter);
    std::string err;
    char buffer[512];
    ssize_t got;
    while ((got = read(errPipe[0], buffer, sizeof buffer)) > 0)
        err.append(buffer, static_cast<std::size_t>(got));
    close(errPipe[0]);
    if (master >= 0)
        close(master);
    if (terminalOutput)
        *terminalOutput = output;
    return {status, err};
}

TEST(TerminalSessionTest, WithoutATerminalSaysSoAndFails) {
    bool ran = false;
    const auto [status, err] = runChild(
        [&] { return runInTerminal([&](TerminalSession&) { return ran = true, 0; }); }, false);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(err.find("terminal"), std::string::npos);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

struct EndCase {
    const char* what;
    std::function<int(TerminalSession&)> body;
    bool bySignal;
    int code; // exit status or signal
};

TEST(TerminalSessionTest, TerminalIsGivenBackHoweverTheProgramEnds) {
    const EndCase cases[] = {
        {"return", [](TerminalSession&) { return 3; }, false, 3},
        {"exit", [](TerminalSession&) -> int { std::exit(4); }, false, 4},
        {"SIGTERM", [](TerminalSession&) { return raise(SIGTERM), 0; }, true, SIGTERM},
        {"SIGINT", [](TerminalSession&) { return raise(SIGINT), 0; }, true, SIGINT},
        {"SIGHUP", [](TerminalSession&) { return raise(SIGHUP), 0; }, true, SIGHUP},
    };
    for (const auto& c : cases) {
        std::string shown;
        termios after{};
        const auto [status, err] = runChild(
            [&] {
                return runInTerminal([&](TerminalSession& session) {
                    session.device().enableMouse(true);
                    CellGrid cells{};
                    cells.fill(Cell{'x', 0x4E});
                    session.device().present(cells, 3, 3, CursorShape::Hidden);
                    return c.body(session);
                });
            },
            true, &shown, &after);
        // A caught signal must still end the process as that signal, or a waiting parent could not
        // tell SIGINT from an ordinary exit.
        if (c.bySignal) {
            ASSERT_TRUE(WIFSIGNALED(status)) << c.what;
            EXPECT_EQ(WTERMSIG(status), c.code) << c.what;
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << c.what;
            EXPECT_EQ(WEXITSTATUS(status), c.code) << c.what;
        }
        // The last bytes give the terminal back.
        const std::string restore = "\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[0m";
        const auto at = shown.rfind(restore);
        ASSERT_NE(at, std::string::npos) << c.what;
        // If the mouse was not switched on at all, rfind gives npos and this fails too.
        EXPECT_GT(at, shown.rfind("\x1b[?1006h")) << c.what;
        EXPECT_NE(shown.find("\x1b[?25h", at), std::string::npos) << c.what << ": cursor visible";
        EXPECT_NE(shown.find("\x1b[?1049l", at), std::string::npos) << c.what;
        // Alt sends ESC while the program runs; the user's own setting comes back after.
        const auto metaSet = shown.find("\x1b[?1036s\x1b[?1036h");
        ASSERT_NE(metaSet, std::string::npos) << c.what;
        EXPECT_NE(shown.find("\x1b[?1036r", at), std::string::npos) << c.what;
        EXPECT_LT(metaSet, at) << c.what;
        EXPECT_TRUE(after.c_lflag & ICANON) << c.what << ": line mode back";
        EXPECT_TRUE(after.c_lflag & ECHO) << c.what;
    }
}

} // namespace
} // namespace pixva
