// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the engine tells the user while it works: the message box, the beep and fixed pauses.
// The text screen implements it for the interactive program, the batch tool on stderr.

#include <cstdint>
#include <string_view>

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
    FilesLeftOut = 20, // after a build: how many files were refused or past the limit
};

class Feedback {
  public:
    virtual ~Feedback() = default;
    /// `text` is CP437 and replaces the "%s" of the code's texts.
    virtual void showMessage(MessageCode code, std::string_view text) = 0;
    virtual void beep(std::uint16_t hertz, std::uint16_t milliseconds) = 0;
    /// The one beep of every failure that shows no message: 100 Hz for 300 ms.
    void failureBeep() { beep(kFailureBeepHertz, kFailureBeepMilliseconds); }

    static constexpr std::uint16_t kFailureBeepHertz = 100;
    static constexpr std::uint16_t kFailureBeepMilliseconds = 300;
    virtual void pause(std::uint16_t milliseconds) = 0;
};

} // namespace pixva
