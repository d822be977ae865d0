// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Asking the terminal what it can show: the kitty graphics query, XTVERSION, the sixel limits
// (XTSMGRAPHICS: the image size now and at most, the colour registers) and primary device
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
    // XTSMGRAPHICS, each 0 where not told or not believable.
    int sixelWidth = 0; // the largest sixel image the terminal takes now
    int sixelHeight = 0;
    int sixelMostWidth = 0; // ... and at most, whatever the window's size
    int sixelMostHeight = 0;
    int colourRegisters = 0;
};

/// Larger numbers in an XTSMGRAPHICS answer make it no answer.
inline constexpr int kLargestSixelSide = 32767;
inline constexpr int kMostColourRegisters = 65535;
/// A sixel picture may need this many registers: 256 palette colours.
inline constexpr int kWantedColourRegisters = 256;

/// TERM, TMUX and STY tell of tmux or screen between the program and the terminal.
bool insideMultiplexer(std::string_view term, std::string_view tmux, std::string_view sty);

/// The query. Inside a multiplexer only the device attributes, which it answers itself.
std::string terminalQuery(bool multiplexer);

/// The query handed past tmux to the terminal outside: the device attributes, and the kitty
/// query with a key of virtual placements, which a kitty without placeholders rejects unanswered,
/// then the status report, whose answer tmux hands on.
std::string terminalQueryPastTmux();

/// Asks for kWantedColourRegisters colour registers; the terminal answers with what it grants,
/// then with the device attributes again.
std::string colourRegisterRequest();

/// Separates the answers from the rest of the input, across reads.
class ReplyReader {
  public:
    /// The bytes of `input` that are no answer.
    std::string take(std::string_view input);
    /// A started escape sequence that is no answer after all: a lone ESC, Alt+_ or Alt+Shift+P,
    /// or a key's sequence cut by the end of a read. Answers of the terminal arrive in one piece;
    /// only a string already known to be an answer (ESC _ G, ESC P >) waits for its rest.
    std::string releaseUnfinished();
    /// The device attributes, or past tmux the status report, have come for every request:
    /// nothing more is on its way.
    bool complete() const {
        return attributesSeen_ >= requestsAwaited_ || statusSeen_ >= requestsAwaited_;
    }
    /// Another request went out that ends in the device attributes (past tmux: and the status).
    void awaitAnotherAnswer() { ++requestsAwaited_; }
    const TerminalReplies& replies() const { return replies_; }

  private:
    enum class State { Text, Escape, Control, StringStart, String, StringEscape };
    void endString();
    void endControl(std::string& out);
    void takeGraphicsAttributes();

    State state_ = State::Text;
    std::string sequence_;
    TerminalReplies replies_;
    int requestsAwaited_ = 1;
    int attributesSeen_ = 0;
    int statusSeen_ = 0;
    int geometryAnswers_ = 0;
};

/// Writes the query to `outputFd` and reads `inputFd` (in raw mode) until the device
/// attributes come back or `timeout` has passed. A sixel terminal with fewer colour registers
/// than a palette is then asked for more, within the same timeout. `typed` gets what the user
/// typed meanwhile.
void askTerminal(int inputFd, int outputFd, bool multiplexer, std::chrono::milliseconds timeout,
                 ReplyReader& reader, std::string& typed);
/// The same with the query given; `pastTmux` where it is wrapped for tmux to pass on, so that
/// the request for registers goes the same way.
void askTerminal(int inputFd, int outputFd, const std::string& query, bool pastTmux,
                 std::chrono::milliseconds timeout, ReplyReader& reader, std::string& typed);

} // namespace pixva
