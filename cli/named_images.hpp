// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The images a command names on its command line, found before anything is done.

#include "cli/cli_session.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pixva::cli {

/// The directory rows of the UTF-8 `names`, in the order given; nullopt after naming every
/// unknown one on stderr.
std::optional<std::vector<std::uint16_t>> findNamedImages(const CliSession& session,
                                                          const std::vector<std::string>& names);

/// Rows 0 to image count - 1.
std::vector<std::uint16_t> allImages(const CliSession& session);

/// A CP437 name for the terminal: every byte as the glyph the screen shows, so control bytes
/// in a damaged file cannot reach the terminal.
std::string screenText(const std::string& cp437);
/// screenText(cp437) appended to `out`.
void appendScreenText(std::string& out, std::string_view cp437);

/// The image name of a row as UTF-8 glyphs, for messages.
std::string imageNameUtf8(const CliSession& session, std::uint16_t row);

} // namespace pixva::cli
