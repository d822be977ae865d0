// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The resource a command works on: the name it was given and the archive read from it.

#include "cli/cli_texts.hpp"
#include "resource/archive.hpp"
#include "resource/progress.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace pixva::cli {

/// A build's stages on stderr, each line overwriting the last, only when stderr is a terminal.
class StderrProgress final : public Progress {
  public:
    StderrProgress();
    void stage(Stage stage, std::string_view fileName) override;
    /// Ends the last progress line.
    void finish();

  private:
    bool terminal_ = false;
    bool shown_ = false;
    unsigned count_ = 0;
};

/// One line on stderr, in one write: an export of thousands of images says as many lines.
void sayLine(Said said, std::string_view cp437Text = {});

struct CliSession {
    /// Loads `resource` as F3 does; on failure prints the line of a failed load on stderr.
    bool load(const std::string& resource);
    /// The directory row of an image, by name compared as the search does (letters a-z folded).
    std::optional<std::uint16_t> findImage(const std::string& cp437Name) const;

    std::string resourceName; // as given on the command line
    Archive archive;
};

/// Says that the session's resource is no longer the file it read, and that nothing was
/// written; the exit status of a failed operation.
int reportChanged(const CliSession& session);
/// Says that another process holds the resource's lock; the exit status of a failed operation.
int reportBusy(const std::string& resourceName);
/// Says why the session's resource could not be opened again (gone, changed, locked); the exit
/// status of a failed operation.
int reportAccess(const CliSession& session, AccessFault fault);
/// Warns that the resource was changed without a lock, its file system keeping none.
void warnUnlocked(const CliSession& session);

} // namespace pixva::cli
