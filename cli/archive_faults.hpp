// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The faults the listings find in an archive, named on stderr as the games' reader finds them.

#include "cli/cli_session.hpp"
#include "resource/archive_check.hpp"

#include <cstdint>
#include <string>

namespace pixva::cli {

/// False, with the fault named on stderr, when the head of the loaded `resource` is one the
/// games' reader refuses.
bool headAccepted(const std::string& resource, FileStream& file, std::uint64_t size);

/// Names a damaged row on stderr.
void nameDamagedRow(const CliSession& session, std::uint16_t row, BlockFault fault);

} // namespace pixva::cli
