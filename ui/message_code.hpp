// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The messages of the message box, by the number that selects their texts.

#include <cstdint>

namespace pixva {

enum class MessageCode : std::uint16_t {
    Created = 0,
    NotCreated = 1,
    Loading = 2,
    NotLoaded = 3,
    ReadingHeader = 4,
    ReadingImages = 5,
    SearchMiss = 6,
    PaletteInvalid = 7,
    PaletteTaken = 8,
    PaletteCopied = 9,
    FileNotFound = 10,
    WrongBitmapFormat = 11,
    Printing = 12,
    PrinterNotReady = 13,
    Exported = 14,
    Empty = 15,
    HeaderWritten = 16,
    SvgaFailed = 17,
    Sorting = 18,
    Checking = 19,
    FilesLeftOut = 20,          // after a build: how many files were refused or past the limit
    ArchiveChanged = 21,        // the resource on the disk is no longer the one loaded
    ImageUnreadable = 22,       // the block of the image shown is damaged
    ArchiveLocked = 23,         // another program changes the resource just now
    DuplicateName = 24,         // an image of a name exported before in the same command
    AnimationImageMissing = 25, // a frame of the animation is not in the resource
};

} // namespace pixva
