// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Building a resource from the acceptable bitmaps of the current directory.

#include "resource/archive.hpp"
#include "resource/bitmap_list.hpp"
#include "resource/directory.hpp"
#include "resource/hotspot.hpp"
#include "resource/progress.hpp"

#include <map>
#include <string>
#include <vector>

namespace pixva {

struct BuildRequest {
    /// Where the bitmaps and "pixva.log" are; empty: the current directory.
    std::string folder;
    /// The resource to write; a file whose name differs only in letter case is the one replaced.
    std::string target;
    /// The HiRes byte written and the size limits, the log, the order of the scan.
    Options options;
    /// On: the bank holds the first ten distinct bitmap palettes and each image gets the slot
    /// of its own. Off: the first ten bitmaps' palettes, and every image palette 0.
    bool matchPalettes = false;
    /// What the slots keep that no bitmap fills.
    PaletteBank palettes{};
    /// Leave the target as it was when no image is packed (F2 writes the head alone).
    bool keepTargetWhenEmpty = false;
    /// Leave the target as it was when any file was refused or left out.
    bool keepTargetWhenRefused = false;
    /// Hotspots for the centre fields by bitmap file name in capitals; a bitmap without one
    /// gets width / 2, height / 2.
    std::map<std::string, Hotspot> hotspots;
};

enum class BuildOutcome : std::uint8_t {
    Replaced,          // the target now holds the new resource
    TargetNotWritable, // nothing was scanned
    KeptEmpty,         // no image packed; the target stays
    KeptRefused,       // files were refused or left out; the target stays
    WriteFailed,       // not written whole (the target stays), or its folder not synced
    Busy,              // another process holds the lock of the file it would replace
};

struct BuildReport {
    BuildOutcome outcome = BuildOutcome::TargetNotWritable;
    /// Replaced: what the target holds now. Otherwise nothing is held and the palettes are the
    /// request's.
    Archive archive;
    // Names of files in the request's folder.
    std::vector<std::string> packed; // in directory order
    std::vector<Refusal> refused;    // the scan's, then those the build dropped
    std::vector<std::string> pastLimit;
    /// The images of a matching build whose palette found no slot (they have 0).
    std::vector<std::string> paletteMisfits;

    bool replaced() const { return outcome == BuildOutcome::Replaced; }
    /// Files refused or past the limit.
    std::size_t leftOut() const { return refused.size() + pastLimit.size(); }
};

/// Scans, logs each file not taken to "pixva.log" when the Log option is on, and writes the
/// resource; the file replaces its target only when it is complete, and only under the write
/// lock of the file it replaces, so that no change in place of that file is lost.
BuildReport build(const BuildRequest& request, const BitmapList& bitmaps, Progress& progress);

} // namespace pixva
