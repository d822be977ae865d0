// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/tmux_server.hpp"

#include "tests/support/image_tools.hpp"
#include "tests/support/resource_fixture.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

namespace pixva::test {

namespace {

// Runs tmux against a socket and configuration file in the test's folder. The constructor only
// writes the configuration and newSession only returns arguments for the caller to run; query
// sends commands to the same socket through a shell. Each word is single-quoted for that shell,
// with an inner quote closed, escaped and reopened: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

TmuxServer::TmuxServer(const TempDir& dir, bool passthrough, const std::string& status,
                       const std::vector<std::string>& more)
    : socket_(dir.file("tmux.sock")), config_(dir.file("tmux.conf")) {
    std::string config = "set -g status " + status + "\nset -g exit-unattached on\n";
    if (passthrough)
        config += "set -g allow-passthrough on\n";
    for (const std::string& line : more)
        config += line + "\n";
    writeFileBytes(config_, std::vector<std::uint8_t>(config.begin(), config.end()));
}

TmuxServer::~TmuxServer() {
    // No server left is fine: the session ended with its program.
    (void)query({"kill-server"});
}

std::vector<std::string> TmuxServer::newSession(const std::string& command,
                                                const std::vector<std::string>& more) const {
    // The loop and `command` form one word, which tmux hands to a shell. exec puts the program in
    // that shell's place, so the session ends when the program does.
    std::vector<std::string> args{
        "-S",    socket_,       "-f",
        config_, "new-session", "while [ ! -e go ]; do sleep 0.1; done; exec " + command};
    // Passed on as they are: a further tmux command needs its own ";" word before it.
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

std::optional<std::string> TmuxServer::query(const std::vector<std::string>& command) const {
    const auto tmux = findProgram("tmux");
    if (!tmux)
        return std::nullopt;
    std::string line = shellQuoted(*tmux) + " -S " + shellQuoted(socket_);
    for (const std::string& word : command)
        line += " " + shellQuoted(word);
    // popen would otherwise share the test's stdin and stderr with tmux.
    line += " 2>/dev/null </dev/null";
    FILE* pipe = ::popen(line.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string out;
    std::array<char, 512> buffer{};
    while (const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe))
        out.append(buffer.data(), got);
    const int status = ::pclose(pipe);
    // Output of a failed command is dropped. A command that succeeds without printing gives an
    // empty string, not nullopt.
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return out;
}

} // namespace pixva::test
