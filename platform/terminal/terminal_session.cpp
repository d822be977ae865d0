// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal/terminal_session.hpp"

#include "platform/ending_signals.hpp"
#include "platform/write_all.hpp"

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace pixva {

namespace {

// A terminal that answers does so within a few milliseconds; one that does not costs this.
constexpr std::chrono::milliseconds kQueryTimeout{200};

// What the signal handlers need to give the terminal back. Signal handlers can reach nothing
// else, so this one record is process-wide; open() refuses a second session.
struct RestoreState {
    volatile std::sig_atomic_t active = 0;
    int inputFd = 0;
    int outputFd = 1;
    int resizeWrite = -1;
    termios saved{};
    std::array<char, 256> restoreBytes{};
    std::size_t restoreLength = 0;
};
RestoreState g_restore;

struct sigaction g_previousEnding[std::size(kEndingSignals)];
struct sigaction g_previousResize;

/// Async-signal-safe: write and tcsetattr only.
void giveTerminalBack() {
    if (!g_restore.active)
        return;
    g_restore.active = 0;
    const char* bytes = g_restore.restoreBytes.data();
    std::size_t left = g_restore.restoreLength;
    while (left > 0) {
        const ssize_t written = ::write(g_restore.outputFd, bytes, left);
        if (written <= 0)
            break;
        bytes += written;
        left -= static_cast<std::size_t>(written);
    }
    ::tcsetattr(g_restore.inputFd, TCSANOW, &g_restore.saved);
}

void onEndingSignal(int signal) {
    giveTerminalBack();
    // End the way the signal would have ended the program.
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    ::sigaction(signal, &defaults, nullptr);
    ::raise(signal);
}

void onResize(int) {
    if (g_restore.resizeWrite >= 0) {
        const int saved = errno;
        const char wake = 1;
        [[maybe_unused]] const auto ignored = ::write(g_restore.resizeWrite, &wake, 1);
        errno = saved;
    }
}

void restoreAtExit() {
    giveTerminalBack();
}

termios rawMode(termios mode) {
    mode.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    // ISIG stays: Ctrl+C ends the program through the SIGINT handler, which restores.
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    mode.c_cflag |= CS8;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    // Suspending would leave the terminal in the program's modes.
    mode.c_cc[VSUSP] = _POSIX_VDISABLE;
    return mode;
}

} // namespace

std::unique_ptr<TerminalSession> TerminalSession::open(std::string& reason) {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        reason = "pixva: standard input and output must be a terminal";
        return nullptr;
    }
    if (g_restore.active) {
        reason = "pixva: the terminal is already in use";
        return nullptr;
    }
    termios saved{};
    if (::tcgetattr(STDIN_FILENO, &saved) != 0) {
        reason = std::string{"pixva: cannot set up the terminal: "} + std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<TerminalSession> session{new TerminalSession};
    int pipeFds[2];
    if (::pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) == 0) {
        session->resizeRead_ = pipeFds[0];
        session->resizeWrite_ = pipeFds[1];
    }
    TerminalDescription terminal = describeTerminal(STDOUT_FILENO, localeCodeset());
    // The device is made once the terminal has answered; until then an encoder of the same
    // description gives the bytes that take the terminal over and give it back.
    const ScreenEncoder encoder(terminal);

    // CAN first: a signal may arrive in the middle of an escape sequence being written.
    std::string restoreBytes = "\x18" + encoder.restoreSequence();
    if (terminal.leaveScreen.empty()) // no second screen: leave a clean one behind
        restoreBytes += "\x1b[0m\x1b[H\x1b[2J";
    g_restore.inputFd = STDIN_FILENO;
    g_restore.outputFd = STDOUT_FILENO;
    g_restore.resizeWrite = session->resizeWrite_;
    g_restore.saved = saved;
    g_restore.restoreLength = std::min(restoreBytes.size(), g_restore.restoreBytes.size());
    std::memcpy(g_restore.restoreBytes.data(), restoreBytes.data(), g_restore.restoreLength);

    struct sigaction ending {};
    ending.sa_handler = onEndingSignal;
    sigemptyset(&ending.sa_mask);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
        ::sigaction(kEndingSignals[i], &ending, &g_previousEnding[i]);
    struct sigaction resize {};
    resize.sa_handler = onResize;
    sigemptyset(&resize.sa_mask);
    resize.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &resize, &g_previousResize);
    static const bool atExitRegistered = std::atexit(restoreAtExit) == 0;
    (void)atExitRegistered;

    const termios raw = rawMode(saved);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    g_restore.active = 1;
    // tmux drops what passes through while a window of it waits to be redrawn, as it does
    // after the switch to the second screen: past tmux the terminal is asked first.
    const bool pastTmux = terminal.asksPastTmux();
    if (!pastTmux)
        (void)writeAll(STDOUT_FILENO, encoder.startSequence());

    ReplyReader reader;
    std::string typed;
    // Past tmux the answer takes two more hops, through tmux and back.
    askTerminal(STDIN_FILENO, STDOUT_FILENO, startupQuery(terminal), pastTmux,
                pastTmux ? 3 * kQueryTimeout : kQueryTimeout, reader, typed);
    if (pastTmux)
        (void)writeAll(STDOUT_FILENO, encoder.startSequence());
    terminal.replies = reader.replies();
    terminal.graphics = chooseTerminalGraphics(terminal);
    session->description_ = std::move(terminal);

    session->device_ = std::make_unique<TerminalDevice>(
        STDIN_FILENO, STDOUT_FILENO, session->description_, session->resizeRead_);
    TerminalDevice* device = session->device_.get();
    session->speaker_ =
        std::make_unique<TerminalSpeaker>([device](std::string_view bytes) { device->send(bytes); },
                                          session->description_.linuxConsole());
    device->takeOverQuery(typed, reader);
    return session;
}

void TerminalSession::restore() {
    if (!g_restore.active)
        return;
    // Blocks the signals so that a handler does not restore half-way through as well.
    sigset_t all, previous;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &previous);
    giveTerminalBack();
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
        ::sigaction(kEndingSignals[i], &g_previousEnding[i], nullptr);
    ::sigaction(SIGWINCH, &g_previousResize, nullptr);
    g_restore.resizeWrite = -1;
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

TerminalSession::~TerminalSession() {
    restore();
    if (resizeRead_ >= 0)
        ::close(resizeRead_);
    if (resizeWrite_ >= 0)
        ::close(resizeWrite_);
}

int runInTerminal(const std::function<int(TerminalSession&)>& program) {
    std::string reason;
    auto session = TerminalSession::open(reason);
    if (!session) {
        std::fprintf(stderr, "%s\n", reason.c_str());
        return 1;
    }
    const int status = program(*session);
    session->restore();
    return status;
}

} // namespace pixva
