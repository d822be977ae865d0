// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// tmux between the program and the terminal: what tmux itself tells of the pane and of the
// terminal it shows on, and pictures wrapped so that tmux hands them on unchanged. A picture
// goes past tmux only where passthrough is allowed and the pane fills its window, so that no
// other pane is ever drawn over.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pixva {

/// What tmux reports of the pane the program runs in and of the terminal showing it.
struct TmuxReport {
    bool passthrough = false; // allow-passthrough is on
    bool wholeWindow = false; // the pane is the whole window, which fits the client
    int top = 0;              // client rows above the window: status lines at the top
    std::string outerTerm{};  // the client's TERM
    std::string outerType{};  // the client's own name for itself, such as XTerm(379)

    /// Pictures may go past tmux to the terminal.
    bool picturesPass() const { return passthrough && wholeWindow; }
};

/// The format handed to `tmux display -p`, one line of fields.
std::string_view tmuxReportFormat();

/// The line tmux printed for tmuxReportFormat(); nothing when it is not one.
std::optional<TmuxReport> parseTmuxReport(std::string_view line);

/// Asks the tmux server of this session about `pane` (TMUX_PANE; the current one if empty).
/// Nothing when tmux cannot be run, has no client, or takes longer than `timeout`.
std::optional<TmuxReport> askTmux(const std::string& pane, std::chrono::milliseconds timeout);

/// tmux 3.3 drops a passthrough string longer than its input buffer of 1 MiB whole, and says
/// nothing; a string of this many bytes, wrapping included, is known to pass.
inline constexpr std::size_t kLongestTmuxPassthrough = 1000000;

/// `bytes` inside one passthrough string of tmux (ESC P tmux; ... ESC \, every ESC doubled).
/// One: after each such string tmux resets the terminal's attributes and cursor, which would
/// end an image cut in two.
std::string wrapForTmux(std::string_view bytes);

/// `bytes` inside one device control string of GNU screen (ESC P ... ESC \), which screen hands
/// to the terminal outside unchanged; `bytes` must hold no ESC \ of its own.
std::string wrapForScreen(std::string_view bytes);

/// Escape strings (each ended by ESC \), such as kitty's commands, in passthrough strings of
/// whole ones, each string within kLongestTmuxPassthrough where its commands fit.
std::string wrapCommandsForTmux(std::string_view commands);

/// How a picture reaches the terminal: straight, or past tmux, whose client has `top` rows
/// above the pane.
struct GraphicsPassthrough {
    bool tmux = false;
    int top = 0;
};

} // namespace pixva
