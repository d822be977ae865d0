// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/archive_faults.hpp"

#include "cli/named_images.hpp"

#include <iostream>

namespace pixva::cli {

// Turns a fault in an archive into one stderr line; headAccepted also returns the verdict, while
// nameDamagedRow only reports and leaves the caller to go on or stop.
bool headAccepted(const std::string& resource, FileStream& file, std::uint64_t size) {
    const HeadFault fault = headFault(file, size);
    if (fault == HeadFault::None)
        return true;
    std::cerr << "pixva-cli: " << printable(resource) << ": " << faultText(fault) << "\n";
    return false;
}

void nameDamagedRow(const CliSession& session, std::uint16_t row, BlockFault fault) {
    // Joined into one string first, so the line goes out whole.
    std::cerr << "pixva-cli: image " + imageNameUtf8(session, row) +
                     " damaged: " + std::string(faultText(fault)) + "\n";
}

} // namespace pixva::cli
