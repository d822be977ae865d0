// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The scan of the current directory's bitmaps: which files a build can take.

#include "platform/directory_search.hpp"
#include "resource/format.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace pixva {

class ResourceStore;

/// A bitmap the scan took, as the scan read it: what a build plans its block from, so that the
/// build need not open the file again before it copies the pixels.
struct TakenBitmap {
    const std::string& fileName;
    const BmpHeader& header;
    const Palette& palette;   // the colour table in the 6-bit range, missing entries black
    bool colourTableComplete; // false when the file ends inside its colour table
};

class BitmapList {
  public:
    static constexpr std::size_t kFileNameBytes = 13;
    using FileName = std::array<char, kFileNameBytes>; // 8.3 name, zero-terminated

    explicit BitmapList(const DirectorySearch& search) : search_(search) {}

    /// Collects the acceptable "*.bmp" files into the file-name table, logs refused ones through
    /// the store; returns the count (at most 4000). With the Sort option on the names are
    /// sorted first, so the limit takes the first 4000 in name order; every file past it is
    /// logged. Of names that differ only in letter case the first is taken, the others are
    /// refused. `excludedName` (the resource being written) is never taken. `onTaken` hears of
    /// each file taken, in the order of the table, while the file is still open.
    std::uint16_t scan(ResourceStore& store, std::string_view excludedName = {},
                       const std::function<void(const TakenBitmap&)>& onTaken = {});

    /// Row `row` of the file-name table.
    std::string fileName(std::size_t row) const;

  private:
    const DirectorySearch& search_;
    std::array<FileName, 4000> fileNames_{};
};

/// True for a DOS 8.3 name: at most 8 characters before the dot and 3 after, 12 in all,
/// printable ASCII.
bool isDosFileName(std::string_view name);

} // namespace pixva
