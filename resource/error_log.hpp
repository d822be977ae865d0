// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "pixva.log": one entry per bitmap file a build did not take, CP437 text with DOS line ends,
// made from the file's faults.

#include "resource/bitmap_check.hpp"
#include "resource/bitmap_list.hpp"

#include <string>
#include <vector>

namespace pixva {

inline constexpr const char* kErrorLogName = "pixva.log";

/// Removes the log of `folder` (empty: the current directory), as every program start does.
void deleteErrorLog(const std::string& folder = {});

/// The entry of one file: its first line, one line per fault, the closing empty line.
std::string logEntry(const std::string& fileName, const std::vector<BitmapFault>& faults);

/// Appends the entry of `fileName` to the log of the folder the file is in (empty: the current
/// directory); a log that cannot be written loses it, nothing else.
void appendLogEntry(const std::string& folder, const std::string& fileName,
                    const std::vector<BitmapFault>& faults);

/// The entry of a bitmap a matching build packed with palette 0 because no slot was left for
/// its own, with the way to palettes that fit.
void appendPaletteMisfitEntry(const std::string& folder, const std::string& fileName);

/// The entries of a scan of `folder`: its refusals in the order met, then the files past the
/// limit.
void logScan(const std::string& folder, const ScanReport& scan);

} // namespace pixva
