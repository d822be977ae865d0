// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli play: an animation group of the manifest beside the resource, full-screen and
// looping as the screen's "A" plays it, until a key is pressed.

#include "cli/arguments.hpp"
#include "cli/cli_session.hpp"
#include "cli/command.hpp"
#include "cli/named_images.hpp"
#include "platform/cp437.hpp"
#include "platform/terminal/terminal_session.hpp"
#include "platform/terminal/terminal_speaker.hpp"
#include "platform/text_console.hpp"
#include "platform/video/frame_renderer.hpp"
#include "platform/video/framebuffer.hpp"
#include "platform/video/terminal_frame_presenter.hpp"
#include "platform/video/video_environment.hpp"
#include "resource/animation_group.hpp"
#include "viewer/animation_player.hpp"

#include <iostream>
#include <memory>

namespace pixva::cli {

namespace {

// Plays one animation group of a resource on the terminal and returns when the player does.
// Arguments, resource, group and renderer library are checked in that order before the terminal
// session is opened, so those failures are printed on the ordinary screen. The session then
// supplies the device, timer and speaker that the console and presenter work with, the player
// draws through them, and the terminal is restored before the outcome becomes a message and an
// exit status.
constexpr const char* kUsage = "play RESOURCE GROUP [--fps N]";

/// Frames a second from 1 to kMaxFramesPerSecond in decimal digits; nullopt for anything else.
std::optional<int> framesPerSecond(const std::string& text) {
    // Two characters at most keep the value at 99 or below, so the loop cannot overflow; a maximum
    // above 99 would need this limit raised too. "24" goes to 2, then 2 * 10 + 4 = 24; "05" gives
    // 5, while "0", "+5" and "100" are refused.
    if (text.empty() || text.size() > 2)
        return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > kMaxFramesPerSecond)
        return std::nullopt;
    return value;
}

/// Why the group cannot be played; the exit status of a failed operation.
int reportNotFound(const AnimationFind& found, const std::string& group) {
    switch (found.fault) {
    // Not reached from runPlay, which calls this only when there is a fault.
    case AnimationFault::None:
        break;
    case AnimationFault::ManifestUnreadable:
        std::cerr << "pixva-cli: " << printable(found.detail) << "\n";
        break;
    case AnimationFault::NoGroup:
        std::cerr << "pixva-cli: the manifest names no animation group " << printable(group)
                  << " among the images of the resource\n";
        break;
    case AnimationFault::MissingImage:
        std::cerr << "pixva-cli: group " << printable(group) << " names " << printable(found.detail)
                  << ", which the resource does not hold as an image; nothing played\n";
        break;
    }
    return kExitFailed;
}

/// Why a frame was not drawn; nothing was played.
int reportNotPlayed(const CliSession& session, const PlayReport& played) {
    // These two concern the whole resource, so they are answered before an image name is looked
    // up.
    if (played.result == ShowResult::Changed)
        return reportChanged(session);
    if (played.result == ShowResult::Busy)
        return reportBusy(session.resourceName);
    // The row is capped at the last directory row while still a std::size_t and only then
    // narrowed; narrowing first would turn 65536 into 0 and name the wrong image.
    const std::string name = imageNameUtf8(
        session, static_cast<std::uint16_t>(std::min<std::size_t>(played.row, kDirectoryRows - 1)));
    if (played.result == ShowResult::Unreadable) {
        std::cerr << "pixva-cli: " << name << " cannot be read: its image block is damaged\n";
        return kExitFailed;
    }
    if (played.result == ShowResult::EmptyRow) {
        std::cerr << "pixva-cli: " << name << " has no image block\n";
        return kExitFailed;
    }
    // Any other result ends here with the SvgaFailed line; Shown does not, since runPlay returns
    // success for it.
    std::cerr << "pixva-cli: " << saidText(Said::SvgaFailed) << "\n";
    return kExitFailed;
}

} // namespace

int runPlay(const Arguments& args) {
    const auto parsed = parseArguments(args, {}, {"--fps"});
    if (!parsed)
        return usageError("bad arguments", kUsage);
    int fps = kDefaultFramesPerSecond;
    // Without --fps the default stands; a given value that framesPerSecond refuses ends the
    // command instead of falling back to the default.
    if (const auto given = parsed->values.find("--fps"); given != parsed->values.end()) {
        const auto number = framesPerSecond(given->second);
        if (!number)
            return usageError("the frame rate is a number from 1 to " +
                                  std::to_string(kMaxFramesPerSecond),
                              kUsage);
        fps = *number;
    }
    if (parsed->positional.size() != 2)
        return usageError("play needs a resource and one animation group", kUsage);

    auto session = std::make_unique<CliSession>();
    if (!session->load(parsed->positional[0]))
        return kExitFailed;
    const std::string& group = parsed->positional[1];
    const AnimationFind found = findAnimation(session->archive, group);
    if (found.fault != AnimationFault::None)
        return reportNotFound(found, group);

    if (const char* missing = missingRendererLibrary()) {
        std::cerr << "pixva-cli: play cannot load " << missing << ", which draws on the terminal\n";
        return kExitFailed;
    }
    std::string reason;
    const auto terminal = TerminalSession::open(reason);
    if (!terminal) {
        std::cerr << "pixva-cli: play needs a terminal on standard input and output\n";
        return kExitFailed;
    }
    // The console and presenter work on the device of the terminal session. Declared after it,
    // they are destroyed before it, and that order has to stay.
    TextConsole console(terminal->device(), terminal->timer(), terminal->speaker());
    TerminalFramePresenter presenter =
        TerminalFramePresenter::forTerminal(terminal->device(), terminal->description());
    Framebuffer framebuffer(readVideoConfig());
    SteadyClock clock;
    AnimationPlayer player(framebuffer, console, presenter, clock);
    const PlayReport played = player.playAnimation(session->archive, found.group.rows, fps);
    // Restored before any report, since reportNotPlayed writes to standard error and its text
    // belongs on the ordinary screen.
    terminal->restore();
    if (played.result != ShowResult::Shown)
        return reportNotPlayed(*session, played);
    return kExitOk;
}

} // namespace pixva::cli
