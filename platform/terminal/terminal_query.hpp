// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Asking the terminal what it can show: the kitty graphics query, XTVERSION and primary device
// attributes (attribute 4 is sixel), in one write at start. Primary device attributes go last:
// every terminal answers them, so their answer ends the wait. The answers are taken out of the
// input, also when they come after the wait; whatever else comes is the user's typing.

#include <chrono>
#include <string>
#include <string_view>

namespace pixva {

// The answers, kept in the terminal's description; every member has an initializer, as there.
struct TerminalReplies {
    bool answered = false; // primary device attributes came back
    bool sixel = false;    // among them attribute 4
    bool kitty = false;    // the graphics query was answered OK
    std::string version{}; // XTVERSION's text, empty when not told
};

/// TERM, TMUX and STY tell of tmux or screen between the program and the terminal.
bool insideMultiplexer(std::string_view term, std::string_view tmux, std::string_view sty);

/// The query. Inside a multiplexer only the device attributes, which it answers itself.
std::string terminalQuery(bool multiplexer);

/// Separates the answers from the rest of the input, across reads.
class ReplyReader {
  public:
    /// The bytes of `input` that are no answer.
    std::string take(std::string_view input);
    /// A started escape sequence that is no answer after all: a lone ESC, Alt+_ or Alt+Shift+P,
    /// or a key's sequence cut by the end of a read. Answers of the terminal arrive in one piece;
    /// only a string already known to be an answer (ESC _ G, ESC P >) waits for its rest.
    std::string releaseUnfinished();
    /// The device attributes have come: nothing more is on its way.
    bool complete() const { return replies_.answered; }
    const TerminalReplies& replies() const { return replies_; }

  private:
    enum class State { Text, Escape, Control, StringStart, String, StringEscape };
    void endString();
    void endControl(std::string& out);

    State state_ = State::Text;
    std::string sequence_;
    TerminalReplies replies_;
};

/// Writes the query to `outputFd` and reads `inputFd` (in raw mode) until the device
/// attributes come back or `timeout` has passed. `typed` gets what the user typed meanwhile.
void askTerminal(int inputFd, int outputFd, bool multiplexer, std::chrono::milliseconds timeout,
                 ReplyReader& reader, std::string& typed);
/// The same with the query given, such as one wrapped for a multiplexer to pass on.
void askTerminal(int inputFd, int outputFd, const std::string& query,
                 std::chrono::milliseconds timeout, ReplyReader& reader, std::string& typed);

} // namespace pixva
