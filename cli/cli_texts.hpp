// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The batch tool's German lines on stderr, the same words the interactive program uses, and
// how text from outside reaches the terminal.

#include <cstdint>
#include <string>
#include <string_view>

namespace pixva::cli {

enum class Said : std::uint8_t {
    NotCreated,
    NotLoaded,
    ReadingHeader, // a file name
    ReadingImages, // a file name
    PaletteInvalid,
    PaletteTaken,  // an image name
    PaletteCopied, // a file name
    FileNotFound,
    WrongBitmapFormat,
    Printing,
    PrinterNotReady,
    Exported, // a file name
    HeaderWritten,
    SvgaFailed,
    Sorting,
    Checking,
    DuplicateName, // an image name
};

/// The line of `said` in UTF-8, "%s" replaced by `text` (CP437), whose control bytes become "?".
std::string saidText(Said said, std::string_view cp437Text = {});

/// UTF-8 text from outside (a name, a file name, an argument) as the tool prints it: control
/// bytes, DEL and the C1 controls as "?", so no byte of it can steer the terminal.
std::string printable(std::string_view utf8);

} // namespace pixva::cli
