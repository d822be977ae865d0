// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A tmux server of a test's own: its socket and configuration in the test's folder, ended
// with the test.

#include "tests/support/temp_dir.hpp"

#include <optional>
#include <string>
#include <vector>

namespace pixva::test {

class TmuxServer {
  public:
    /// tmux's configuration: the status line, passthrough allowed or not, and `more` lines.
    /// The server ends once no client is attached, so that none outlives its test.
    TmuxServer(const TempDir& dir, bool passthrough, const std::string& status = "on",
               const std::vector<std::string>& more = {});
    /// Kills the server if it still runs.
    ~TmuxServer();
    TmuxServer(const TmuxServer&) = delete;
    TmuxServer& operator=(const TmuxServer&) = delete;

    /// tmux's arguments for a new session running `command`, then `more` tmux commands. The
    /// command waits for a file `go` in its folder, made once tmux has had the terminal's
    /// answers to its own questions: tmux takes the first answers for itself.
    std::vector<std::string> newSession(const std::string& command,
                                        const std::vector<std::string>& more = {}) const;

    /// What a tmux command against this server prints; nothing when it fails.
    std::optional<std::string> query(const std::vector<std::string>& command) const;

    const std::string& socket() const { return socket_; }

  private:
    std::string socket_;
    std::string config_;
};

} // namespace pixva::test
