// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The scan of the current directory's bitmaps: which files a build can take.

#include "platform/directory_search.hpp"
#include "resource/bitmap_check.hpp"
#include "resource/format.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pixva {

/// A bitmap the scan took, as the scan read it: what a build plans its block from, so that the
/// build need not open the file again before it copies the pixels.
struct TakenBitmap {
    const std::string& fileName;
    const BmpHeader& header;
    const Palette& palette;   // the colour table in the 6-bit range, missing entries black
    bool colourTableComplete; // false when the file ends inside its colour table
};

/// What a scan goes by.
struct ScanRules {
    SizeLimits limits = kLowResLimits;
    bool sortByName = true;
    std::string folder; // where the bitmaps are; empty: the current directory
};

/// A file the scan or the build did not take, with every fault found.
struct Refusal {
    std::string fileName;
    std::vector<BitmapFault> faults;
};

/// The files of one scan by their names in its folder, each in the order of the table.
struct ScanReport {
    std::vector<std::string> taken; // at most 4000
    std::vector<Refusal> refused;
    std::vector<std::string> pastLimit;
};

class BitmapList {
  public:
    explicit BitmapList(const DirectorySearch& search) : search_(search) {}

    /// The acceptable "*.bmp" files of the rules' folder (at most 4000) and the refused
    /// ones. Sorted by name first when the rules say so, so the limit takes the first 4000 in
    /// name order; every file past it is named. Of names that differ only in letter case the
    /// first is taken, the others are refused. `excludedName` (the resource being written) is
    /// never taken. `onTaken` hears of each file taken, in the order of the table, while the
    /// file is still open.
    ScanReport scan(const ScanRules& rules, std::string_view excludedName = {},
                    const std::function<void(const TakenBitmap&)>& onTaken = {}) const;

  private:
    const DirectorySearch& search_;
};

/// True for a DOS 8.3 name: at most 8 characters before the dot and 3 after, 12 in all,
/// printable ASCII.
bool isDosFileName(std::string_view name);

} // namespace pixva
