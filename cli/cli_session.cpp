// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_session.hpp"

#include "cli/command.hpp"
#include "resource/file_name_case.hpp"

#include <iostream>
#include <unistd.h>

namespace pixva::cli {

namespace {
// Loads an archive for a command, finds images in it by name and words the outcome on stderr.
// Progress stages are mapped to the same texts that sayLine prints, and the report functions
// return the failure status so that a command can return their result directly.
Said saidOf(Stage stage) {
    switch (stage) {
    case Stage::Sorting:
        return Said::Sorting;
    case Stage::Checking:
        return Said::Checking;
    case Stage::ReadingHeader:
        return Said::ReadingHeader;
    case Stage::ReadingImages:
        break;
    }
    return Said::ReadingImages;
}
} // namespace

StderrProgress::StderrProgress() : terminal_(isatty(STDERR_FILENO) == 1) {}

void StderrProgress::stage(Stage stage, std::string_view fileName) {
    if (!terminal_)
        return;
    ++count_;
    // The carriage return and erase sequence clear the previous stage, so a shorter line leaves no
    // remains of a longer one.
    std::cerr << "\r\033[K[" << count_ << "] " << saidText(saidOf(stage), fileName) << std::flush;
    shown_ = true;
}

void StderrProgress::finish() {
    if (shown_)
        std::cerr << "\n";
    // Cleared so that a second call prints no empty line.
    shown_ = false;
}

void sayLine(Said said, std::string_view cp437Text) {
    std::cerr << saidText(said, cp437Text) + "\n";
}

bool CliSession::load(const std::string& resource) {
    // The interactive program's 79-character limit is its prompt's; here any path works.
    LoadReport loaded = loadArchive(resource);
    // An archive without images counts as a failed load too.
    if (loaded.fault != LoadFault::None || loaded.archive.imageCount == 0) {
        sayLine(Said::NotLoaded);
        return false;
    }
    // Set only after success, so a failed load leaves the session's earlier name and archive as
    // they were.
    resourceName = resource;
    archive = std::move(loaded.archive);
    return true;
}

std::optional<std::uint16_t> CliSession::findImage(const std::string& cp437Name) const {
    // Bounded by kDirectoryRows as well as by the image count; among equal names the lowest row
    // wins.
    for (std::size_t row = 0; row < archive.imageCount && row < kDirectoryRows; ++row) {
        if (namesEqualFolded(nameText(archive.rows[row].name), cp437Name))
            return static_cast<std::uint16_t>(row);
    }
    return std::nullopt;
}

int reportChanged(const CliSession& session) {
    std::cerr << "pixva-cli: " << printable(session.resourceName)
              << " has changed since it was read; nothing was written\n";
    return kExitFailed;
}

int reportBusy(const std::string& resourceName) {
    std::cerr << "pixva-cli: " << printable(resourceName)
              << " is being changed by another process; nothing was done, try again\n";
    return kExitFailed;
}

int reportAccess(const CliSession& session, AccessFault fault) {
    switch (fault) {
    case AccessFault::Changed:
        return reportChanged(session);
    case AccessFault::Busy:
        return reportBusy(session.resourceName);
    case AccessFault::None:
    case AccessFault::CannotOpen:
        break;
    }
    // None lands here too and still yields a failure status, so call this only once access has
    // failed.
    sayLine(Said::NotLoaded);
    return kExitFailed;
}

void warnUnlocked(const CliSession& session) {
    std::cerr << "pixva-cli: warning: " << printable(session.resourceName)
              << " cannot be locked on its file system; changed without a lock\n";
}

} // namespace pixva::cli
