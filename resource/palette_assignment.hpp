// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Changing the palettes of a held resource in place: an image's palette number, with on request
// its bitmap's palette copied into that slot, and one slot of the bank from a given palette.

#include "resource/archive.hpp"
#include "resource/bitmap_check.hpp"

#include <optional>
#include <string>

namespace pixva {

struct PaletteRequest {
    NameRow image; // its name and the offset of its block
    std::uint8_t number = 0;
    /// Also copy the palette of the image's bitmap ("NAME.bmp", any letter case) into the slot.
    bool copyFromBitmap = false;
    /// The largest bitmap the copy takes.
    SizeLimits limits = kLowResLimits;
};

enum class PaletteFault : std::uint8_t {
    None,
    InvalidNumber,
    CannotOpen,  // the file is gone or cannot be opened
    NotWritable, // it carries no write permission
    Changed,     // it is not the file the archive was read from
    Busy,        // another process holds its lock
    Damaged,     // an empty or damaged row: nothing is written
    WriteFailed,
    // After the number was written, while copying the palette:
    NameNotPlain,  // the image's name is no file name
    BitmapMissing, // no bitmap of its name
    WrongBitmap,   // the bitmap is refused, or ends inside its colour table
};

struct PaletteReport {
    PaletteFault fault = PaletteFault::None;
    bool numberWritten = false;
    /// The slot as now on the disk, after a copy.
    std::optional<Palette> copied;
    std::string bitmapName; // the file it was copied from
    /// Changed on a file system that keeps no locks.
    bool unlocked = false;
    /// The file's stamp after the change; the holder keeps it so its next operation still
    /// finds its file.
    std::optional<FileStamp> stamp;

    /// The number is in the header; only the copy, if asked for, may have failed.
    bool assigned() const {
        return fault == PaletteFault::None || fault == PaletteFault::BitmapMissing;
    }
};

PaletteReport assignPalette(const Archive& archive, const PaletteRequest& request);

/// Overwrites bank slot `number` in place; the images and the other slots stay. Refused for a
/// file that is no longer a resource's whole head.
PaletteReport replacePalette(const Archive& archive, std::uint8_t number, const Palette& palette);

} // namespace pixva
