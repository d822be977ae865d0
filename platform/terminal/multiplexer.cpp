// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal/multiplexer.hpp"

#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Asks tmux about its pane by running its command-line client, and packs bytes meant for the outer
// terminal into strings that tmux or GNU screen hands on. askTmux builds the command, runProgram
// collects its output within the timeout, and parseTmuxReport turns that line into a TmuxReport; a
// failure at any of these steps comes back as nullopt. The wrapping functions stand apart from
// this path and keep no state: wrapCommandsForTmux chooses where to split, and wrapForTmux escapes
// each piece.
extern char** environ;

namespace pixva {

namespace {

// Fields in the order of the format; the client's names last, as they are free text.
constexpr std::string_view kFormat =
    "#{allow-passthrough}|#{pane_width}|#{pane_height}|#{window_width}|#{window_height}|"
    "#{client_width}|#{client_height}|#{status}|#{status-position}|#{client_termname}|"
    "#{client_termtype}";
// Must equal the number of fields in kFormat. parseTmuxReport picks fields by position, so the
// format, this count and the indices there change together.
constexpr std::size_t kFields = 11;
constexpr std::size_t kLongestReport = 4096;

std::optional<int> number(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // An empty or overflowing field sets error, and the end check refuses trailing text such as
    // "80x". from_chars accepts a minus sign, so negative values are turned away here.
    if (error != std::errc{} || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

/// Status lines: off, on (one) or a count of up to five.
std::optional<int> statusLines(std::string_view status) {
    if (status == "off" || status == "0")
        return 0;
    if (status == "on")
        return 1;
    const auto lines = number(status);
    if (!lines || *lines > 5)
        return std::nullopt;
    return lines;
}

/// The standard output of `argv`, which gets nothing on its input and whose errors go
/// nowhere; nothing when it fails, says too much or is not done by `timeout`.
std::optional<std::string> runProgram(const std::vector<std::string>& argv,
                                      std::chrono::milliseconds timeout) {
    int fds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the program; the copy that dup2 makes
    // as its descriptor 1 stays open.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Its own process group: it must not read the terminal or take its signals.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return std::nullopt;
    }

    std::string out;
    bool complete = false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // A read adds at most 512 bytes, so out stops growing soon after the limit; leaving the loop
    // this way keeps complete false, and the output is thrown away.
    while (out.size() <= kLongestReport) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        // The time left is worked out afresh on each pass from a fixed deadline, so signals and
        // output in small pieces cannot stretch the timeout.
        if (left <= 0)
            break;
        pollfd fd{fds[0], POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        std::array<char, 512> buffer;
        const ssize_t got = ::read(fds[0], buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // Only end of file counts as complete. It can arrive because the parent closed its own
            // write end right after the spawn.
            complete = got == 0;
            break;
        }
        out.append(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(fds[0]);
    // The kill comes before the wait, which would otherwise last as long as a program that ran out
    // of time. The wait is needed in either case, so that no zombie stays behind.
    if (!complete)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!complete || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return out;
}

} // namespace

std::string_view tmuxReportFormat() {
    return kFormat;
}

std::optional<TmuxReport> parseTmuxReport(std::string_view line) {
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    std::array<std::string_view, kFields> fields;
    for (std::size_t i = 0; i < kFields; ++i) {
        // The last field takes the whole rest of the line, bars included; for the others a missing
        // bar means this is not a report.
        const std::size_t bar = i + 1 < kFields ? line.find('|') : line.size();
        if (bar == std::string_view::npos)
            return std::nullopt;
        fields[i] = line.substr(0, bar);
        // The last field has no bar to skip, so the count is held to what is left of the line.
        line.remove_prefix(std::min(bar + 1, line.size()));
    }
    std::array<int, 6> sizes{};
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const auto value = number(fields[i + 1]);
        if (!value)
            return std::nullopt;
        sizes[i] = *value;
    }
    const auto status = statusLines(fields[7]);
    if (!status)
        return std::nullopt;
    const auto [paneWidth, paneHeight, windowWidth, windowHeight, clientWidth, clientHeight] =
        sizes;
    TmuxReport report;
    // 1 in tmux 3.3, on or all in later ones.
    report.passthrough = fields[0] == "1" || fields[0] == "on" || fields[0] == "all";
    // The status lines take client rows too: a window of 80 x 24 with one status line fits a
    // client of 80 x 25, but not one of 80 x 24.
    report.wholeWindow = paneWidth > 0 && paneHeight > 0 && paneWidth == windowWidth &&
                         paneHeight == windowHeight && windowWidth <= clientWidth &&
                         windowHeight + *status <= clientHeight;
    report.top = fields[8] == "top" ? *status : 0;
    report.outerTerm = std::string(fields[9]);
    report.outerType = std::string(fields[10]);
    return report;
}

std::optional<TmuxReport> askTmux(const std::string& pane, std::chrono::milliseconds timeout) {
    std::vector<std::string> argv{"tmux", "display-message", "-p"};
    if (!pane.empty())
        argv.insert(argv.end(), {"-t", pane});
    // The arguments reach tmux without a shell, so the bars and braces of the format need no
    // quoting.
    argv.emplace_back(kFormat);
    const auto out = runProgram(argv, timeout);
    if (!out)
        return std::nullopt;
    return parseTmuxReport(*out);
}

std::string wrapForTmux(std::string_view bytes) {
    std::string out;
    // Room for the 9 bytes of wrapping and for about one doubled ESC in 16 bytes; more of them
    // only cost a reallocation.
    out.reserve(bytes.size() + bytes.size() / 16 + 16);
    out += "\033Ptmux;";
    for (const char c : bytes) {
        if (c == '\033')
            out.push_back('\033');
        out.push_back(c);
    }
    out += "\033\\";
    return out;
}

std::string wrapForScreen(std::string_view bytes) {
    return "\033P" + std::string(bytes) + "\033\\";
}

// Walks the commands one by one and keeps a run from start to at that is not yet written.
// wrappedLength is the exact size that run will have once wrapped, so the limit is checked before
// anything is copied.
std::string wrapCommandsForTmux(std::string_view commands) {
    // Every ESC is doubled: a command takes its length and its escapes.
    constexpr std::size_t kWrapping = 9; // ESC P tmux; ... ESC \ around it
    std::string out;
    std::size_t start = 0;
    std::size_t wrappedLength = kWrapping;
    std::size_t at = 0;
    while (at < commands.size()) {
        // A command ends after its ESC \; bytes after the last terminator count as one more
        // command.
        std::size_t end = commands.find("\033\\", at);
        end = end == std::string_view::npos ? commands.size() : end + 2;
        std::size_t length = end - at;
        for (std::size_t i = at; i < end; ++i)
            length += commands[i] == '\033' ? 1 : 0;
        // With two commands of 600000 bytes when escaped, the first brings wrappedLength to
        // 600009, and the second would pass 1000000, so the first goes out alone. The test at >
        // start stops an empty run from being written, and lets a single command over the limit go
        // out whole.
        if (at > start && wrappedLength + length > kLongestTmuxPassthrough) {
            out += wrapForTmux(commands.substr(start, at - start));
            start = at;
            wrappedLength = kWrapping;
        }
        wrappedLength += length;
        at = end;
    }
    if (start < commands.size())
        out += wrapForTmux(commands.substr(start));
    return out;
}

} // namespace pixva
