// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli show: one image full-screen until a key is pressed, as Enter shows it, or the frame
// that would be shown written as a PNG file.

#include "cli/arguments.hpp"
#include "cli/cli_session.hpp"
#include "cli/command.hpp"
#include "cli/named_images.hpp"
#include "platform/cp437.hpp"
#include "platform/files/file_stream.hpp"
#include "platform/terminal/terminal_session.hpp"
#include "platform/text_console.hpp"
#include "platform/video/frame_image.hpp"
#include "platform/video/frame_png.hpp"
#include "platform/video/frame_renderer.hpp"
#include "platform/video/framebuffer.hpp"
#include "platform/video/terminal_frame_presenter.hpp"
#include "platform/video/video_environment.hpp"
#include "viewer/image_drawer.hpp"
#include "viewer/image_viewer.hpp"

#include <iostream>
#include <memory>

namespace pixva::cli {

namespace {

// Puts one archive image on the terminal or into a PNG file. runShow settles the arguments before
// it loads the resource, turns the name into a directory row, then hands session and row to
// writePng or showOnTerminal. Both draw into a Framebuffer set up by readVideoConfig and pass
// every result but Shown to reportNotShown, which picks the message and the exit status. The row
// is a reference into the session's archive, so the session has to stay alive until they return.
constexpr const char* kUsage = "show RESOURCE NAME [--png FILE [--transparent INDEX]]";

/// Why an image was not shown; the tool does not wait for a key.
int reportNotShown(const CliSession& session, const NameRow& row, ShowResult result) {
    if (result == ShowResult::Changed)
        return reportChanged(session);
    if (result == ShowResult::Unreadable) {
        // The name is CP437 from the archive; its control bytes are taken out before the
        // conversion, so a damaged name cannot steer the terminal.
        std::cerr << "pixva-cli: " << cp437ToUtf8(withoutControlBytes(nameText(row.name)))
                  << " cannot be read: its image block is damaged\n";
        return kExitFailed;
    }
    if (result == ShowResult::Busy)
        return reportBusy(session.resourceName);
    // Every result not handled above ends in this message, so a new ShowResult value needs its own
    // branch before it.
    std::cerr << "pixva-cli: " << saidText(Said::SvgaFailed) << "\n";
    return kExitFailed;
}

int writePng(CliSession& session, const NameRow& row, const std::string& target,
             std::optional<std::uint8_t> transparent) {
    Framebuffer framebuffer(readVideoConfig());
    ImageDrawer drawer(framebuffer);
    // Drawing comes before the ReplacingFile is made: an image that cannot be drawn returns
    // without the target being opened.
    if (const ShowResult drawn = drawer.drawImage(session.archive, row); drawn != ShowResult::Shown)
        return reportNotShown(session, row, drawn);
    ReplacingFile file(target);
    const auto toFile = [&file](std::span<const std::uint8_t> bytes) {
        return file.stream().write(bytes);
    };
    // The order matters: commit is reached only once the file is open and the whole PNG is
    // written. A failure at any of the three steps gives the same message.
    if (!file.isOpen() || !writeIndexedPng(framebuffer, toFile, transparent) || !file.commit()) {
        std::cerr << "pixva-cli: cannot write " << printable(target) << "\n";
        return kExitFailed;
    }
    return kExitOk;
}

int showOnTerminal(CliSession& session, const NameRow& row) {
    // Asked before the terminal is taken over, so the message needs no screen mode undone first.
    if (const char* missing = missingRendererLibrary()) {
        std::cerr << "pixva-cli: show cannot load " << missing
                  << ", which draws on the terminal (--png FILE works without it)\n";
        return kExitFailed;
    }
    std::string reason;
    const auto terminal = TerminalSession::open(reason);
    if (!terminal) {
        std::cerr << "pixva-cli: show needs a terminal on standard input and output "
                     "(or --png FILE)\n";
        return kExitFailed;
    }
    // Console and presenter are built from the terminal session's parts; declared after it, they
    // are destroyed before it.
    TextConsole console(terminal->device(), terminal->timer(), terminal->speaker());
    TerminalFramePresenter presenter =
        TerminalFramePresenter::forTerminal(terminal->device(), terminal->description());
    Framebuffer framebuffer(readVideoConfig());
    ImageViewer viewer(framebuffer, console, presenter);
    const ShowResult shown = viewer.showImage(session.archive, row);
    // The terminal is given back before reportNotShown prints, so its message does not land on the
    // image screen.
    terminal->restore();
    if (shown != ShowResult::Shown)
        return reportNotShown(session, row, shown);
    return kExitOk;
}

} // namespace

int runShow(const Arguments& args) {
    const auto parsed = parseArguments(args, {}, {"--png", "--transparent"});
    if (!parsed)
        return usageError("bad arguments", kUsage);
    std::optional<std::uint8_t> transparent;
    if (const auto index = parsed->values.find("--transparent"); index != parsed->values.end()) {
        // An empty result means the text is no byte value: 256, for example, ends as a usage
        // error.
        transparent = byteNumber(index->second);
        if (!transparent)
            return usageError("the transparent index is a number from 0 to 255", kUsage);
        // Refused because only writePng takes the index; showOnTerminal has no use for it.
        if (!parsed->values.count("--png"))
            return usageError("--transparent needs --png FILE", kUsage);
    }
    if (parsed->positional.size() != 2)
        return usageError("show needs a resource and one image name", kUsage);

    auto session = std::make_unique<CliSession>();
    if (!session->load(parsed->positional[0]))
        return kExitFailed;
    // One name goes in, so a result that is not nullopt holds exactly one row and front() exists.
    const auto rows = findNamedImages(*session, {parsed->positional[1]});
    if (!rows)
        return kExitFailed;
    const NameRow& row = session->archive.rows[rows->front()];
    // Offset 0 marks a directory row without an image block; it is turned away before either way
    // of showing starts.
    if (row.offset == 0) {
        std::cerr << "pixva-cli: " << imageNameUtf8(*session, rows->front())
                  << " has no image block\n";
        return kExitFailed;
    }

    const auto png = parsed->values.find("--png");
    if (png != parsed->values.end())
        return writePng(*session, row, png->second, transparent);
    return showOnTerminal(*session, row);
}

} // namespace pixva::cli
