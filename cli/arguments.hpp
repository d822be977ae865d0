// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Splitting a command's arguments into positional values and known flags.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pixva::cli {

struct ParsedArguments {
    std::vector<std::string> positional;
    std::set<std::string> flags;               // "--hires"
    std::map<std::string, std::string> values; // "--png" -> "FILE"
    bool has(const std::string& flag) const { return flags.count(flag) != 0; }
};

/// nullopt (after a message on stderr) for an unknown option or a missing value. "--" ends the
/// options: every argument after it is positional.
std::optional<ParsedArguments> parseArguments(const std::vector<std::string>& args,
                                              const std::set<std::string>& flags,
                                              const std::set<std::string>& valueOptions = {});

/// A number from 0 to 255 in decimal digits; nullopt for any other text.
std::optional<std::uint8_t> byteNumber(const std::string& text);

/// Prints "pixva-cli: MESSAGE" and the usage line of a command on stderr; returns exit status 2.
int usageError(const std::string& message, const std::string& usage);

} // namespace pixva::cli
